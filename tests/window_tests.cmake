# End-to-end scenarios of the program's window against the development
# service, each in a sandbox of its own.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  zenvaro_e2e_scenarios(window_test.py window_scenarios)
  foreach(scenario IN LISTS window_scenarios)
    zenvaro_add_e2e_test(window_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/window_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  zenvaro_e2e_asan_program(window_ window_scenarios launcher deep_links quit lost_processes failed_load
                           other_sites_frames)
endif()

# The web content's sandbox: what the web process can reach, and a start
# where bubblewrap cannot build it.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  zenvaro_e2e_scenarios(web_sandbox_test.py web_sandbox_scenarios)
  foreach(scenario IN LISTS web_sandbox_scenarios)
    zenvaro_add_e2e_test(web_sandbox_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/web_sandbox_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  zenvaro_e2e_asan_program(web_sandbox_ web_sandbox_scenarios ${web_sandbox_scenarios})
endif()

# The self-check mode against the development service.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  zenvaro_e2e_scenarios(self_check_test.py self_check_scenarios)
  foreach(scenario IN LISTS self_check_scenarios)
    zenvaro_add_e2e_test(self_check_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
      python3 ${E2E_DIR}/self_check_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  zenvaro_e2e_asan_program(self_check_ self_check_scenarios ${self_check_scenarios})
  # Every wait of the run times out once before it reports.
  set_tests_properties(e2e.self_check_service_down PROPERTIES TIMEOUT 480)
endif()

# Update checks and installs against releases the development service signs
# with the build's own update key (scripts/test makes the pair).
if(TARGET zenvaro AND TARGET zenvaro-devservice AND ZENVARO_DEV_UPDATE_SECRET_KEY)
  zenvaro_e2e_scenarios(update_test.py update_scenarios)
  foreach(scenario IN LISTS update_scenarios)
    zenvaro_add_e2e_test(update_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice>
      --minisign-key ${ZENVARO_DEV_UPDATE_SECRET_KEY} --
      /usr/bin/python3 ${E2E_DIR}/update_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  zenvaro_e2e_asan_program(update_ update_scenarios inflating two_offers_quit sign_out_download)
endif()

# Browser sign-in and the window hand-off; one scenario with Debian's chromium
# as the desktop's browser, four with the keyring locked behind its prompt.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  zenvaro_e2e_scenarios(sign_in_test.py sign_in_scenarios)
  foreach(scenario IN LISTS sign_in_scenarios)
    zenvaro_add_e2e_test(sign_in_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/sign_in_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  zenvaro_e2e_asan_program(sign_in_ sign_in_scenarios ${sign_in_scenarios})
endif()
