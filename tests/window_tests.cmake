# End-to-end scenarios of the program's window against the development
# service, each in a sandbox of its own.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  foreach(scenario launcher launcher_targets launcher_retry launcher_stalled navigation provider_notice asset_host downloads
          inline_frame frames deep_links deep_link_bad_bytes quit maximized_placement back fullscreen start_up_failure
          alerts_sign_out logout_sign_out phase_trace lost_processes failed_load
          other_sites_frames)
    zenvaro_add_e2e_test(window_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/window_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
endif()

# The web content's sandbox: what the web process can reach, and a start
# where bubblewrap cannot build it.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  foreach(scenario contained refused)
    zenvaro_add_e2e_test(web_sandbox_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/web_sandbox_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
endif()

# The self-check mode against the development service.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  foreach(scenario all_pass email_closed web_closed beside_normal service_down)
    zenvaro_add_e2e_test(self_check_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
      python3 ${E2E_DIR}/self_check_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  # Every wait of the run times out once before it reports.
  set_tests_properties(e2e.self_check_service_down PROPERTIES TIMEOUT 480)
endif()

# Update checks and installs against releases the development service signs
# with the build's own update key (scripts/test makes the pair).
if(TARGET zenvaro AND TARGET zenvaro-devservice AND ZENVARO_DEV_UPDATE_SECRET_KEY)
  foreach(scenario offer tampered other_version cannot_start menu slow_manifest inflating two_offers_quit
          sign_out_download)
    zenvaro_add_e2e_test(update_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice>
      --minisign-key ${ZENVARO_DEV_UPDATE_SECRET_KEY} --
      /usr/bin/python3 ${E2E_DIR}/update_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
endif()

# Browser sign-in and the window hand-off; one scenario with Debian's chromium
# as the desktop's browser, four with the keyring locked behind its prompt.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  foreach(scenario chromium failures keyring_unlocked keyring_cancelled keyring_sign_out_unlocked
                   keyring_sign_out_cancelled oversized_token)
    zenvaro_add_e2e_test(sign_in_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${E2E_DIR}/sign_in_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
endif()
