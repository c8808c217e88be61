# The program as desktops see it, under X11 and under Wayland (weston's
# headless backend, scripts/sandbox --wayland).
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  # An install of this build, whose desktop entry the identity scenarios read.
  set(stage_dir ${CMAKE_BINARY_DIR}/stage)
  add_test(NAME e2e.stage_install COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage_dir})
  set_tests_properties(e2e.stage_install PROPERTIES LABELS e2e FIXTURES_SETUP staged)

  # The wayland* scenarios run under Wayland, the others under X11.
  zenvaro_e2e_scenarios(identity_test.py identity_scenarios)
  foreach(scenario IN LISTS identity_scenarios)
    set(display "")
    if(scenario MATCHES "^wayland")
      set(display --wayland)
    endif()
    zenvaro_add_e2e_test(identity_${scenario}
      ${ZENVARO_SANDBOX} ${display} --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/identity_test.py ${scenario} $<TARGET_FILE:zenvaro> ${stage_dir})
    set_tests_properties(e2e.identity_${scenario} PROPERTIES FIXTURES_REQUIRED staged)
  endforeach()

  # The window scenarios that need no X11 positions nor X11 input: start-up and
  # later deep links, a second launch, the menu's state on the accessibility bus.
  zenvaro_e2e_scenarios(window_test.py window_scenarios)
  set(wayland_window_scenarios deep_links deep_link_bad_bytes logout_sign_out)
  zenvaro_e2e_check(window_scenarios ${wayland_window_scenarios})
  foreach(scenario IN LISTS wayland_window_scenarios)
    zenvaro_add_e2e_test(wayland_window_${scenario}
      ${ZENVARO_SANDBOX} --wayland --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/window_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  zenvaro_e2e_scenarios(web_sandbox_test.py web_sandbox_scenarios)
  zenvaro_e2e_check(web_sandbox_scenarios contained)
  zenvaro_e2e_scenarios(self_check_test.py self_check_scenarios)
  zenvaro_e2e_check(self_check_scenarios all_pass)
  zenvaro_add_e2e_test(wayland_web_sandbox_contained
    ${ZENVARO_SANDBOX} --wayland --devservice $<TARGET_FILE:zenvaro-devservice> --
    /usr/bin/python3 ${E2E_DIR}/web_sandbox_test.py contained $<TARGET_FILE:zenvaro>)
  zenvaro_add_e2e_test(wayland_self_check_all_pass
    ${ZENVARO_SANDBOX} --wayland --devservice $<TARGET_FILE:zenvaro-devservice> --
    python3 ${E2E_DIR}/self_check_test.py all_pass $<TARGET_FILE:zenvaro>)
endif()
