# The program as desktops see it, under X11 and under Wayland (weston's
# headless backend, scripts/sandbox --wayland).
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  # An install of this build, whose desktop entry the identity scenarios read.
  set(stage_dir ${CMAKE_BINARY_DIR}/stage)
  add_test(NAME e2e.stage_install COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage_dir})
  set_tests_properties(e2e.stage_install PROPERTIES LABELS e2e FIXTURES_SETUP staged)

  zenvaro_add_e2e_test(identity_x11
    ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
    /usr/bin/python3 ${E2E_DIR}/identity_test.py x11 $<TARGET_FILE:zenvaro> ${stage_dir})
  foreach(scenario wayland wayland_placement)
    zenvaro_add_e2e_test(identity_${scenario}
      ${ZENVARO_SANDBOX} --wayland --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/identity_test.py ${scenario} $<TARGET_FILE:zenvaro> ${stage_dir})
  endforeach()
  set_tests_properties(e2e.identity_x11 e2e.identity_wayland e2e.identity_wayland_placement
    PROPERTIES FIXTURES_REQUIRED staged)

  # The window scenarios that need no X11 positions nor X11 input: start-up and
  # later deep links, a second launch, the menu's state on the accessibility bus.
  foreach(scenario deep_links deep_link_bad_bytes logout_sign_out)
    zenvaro_add_e2e_test(wayland_window_${scenario}
      ${ZENVARO_SANDBOX} --wayland --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/window_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  zenvaro_add_e2e_test(wayland_web_sandbox_contained
    ${ZENVARO_SANDBOX} --wayland --devservice $<TARGET_FILE:zenvaro-devservice> --
    /usr/bin/python3 ${E2E_DIR}/web_sandbox_test.py contained $<TARGET_FILE:zenvaro>)
  zenvaro_add_e2e_test(wayland_self_check_all_pass
    ${ZENVARO_SANDBOX} --wayland --devservice $<TARGET_FILE:zenvaro-devservice> --
    python3 ${E2E_DIR}/self_check_test.py all_pass $<TARGET_FILE:zenvaro>)
endif()
