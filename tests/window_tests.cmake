# End-to-end scenarios of the program's window against the development
# service, each in a sandbox of its own.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  zenvaro_e2e_program_scenarios(window_ window_test.py
    ASAN_PROGRAM launcher deep_links quit lost_processes failed_load other_sites_frames)
endif()

# The web content's sandbox: what the web process can reach, and a start
# where bubblewrap cannot build it.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  zenvaro_e2e_program_scenarios(web_sandbox_ web_sandbox_test.py ASAN_PROGRAM ALL)
endif()

# The self-check mode against the development service.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  zenvaro_e2e_program_scenarios(self_check_ self_check_test.py ASAN_PROGRAM ALL)
  # Every wait of the run times out once before it reports.
  set_tests_properties(e2e.self_check_service_down PROPERTIES TIMEOUT 480)
endif()

# Update checks and installs against releases the development service signs
# with the build's own update key (scripts/test makes the pair).
if(TARGET zenvaro AND TARGET zenvaro-devservice AND ZENVARO_DEV_UPDATE_SECRET_KEY)
  zenvaro_e2e_program_scenarios(update_ update_test.py SANDBOX --minisign-key ${ZENVARO_DEV_UPDATE_SECRET_KEY}
    ASAN_PROGRAM inflating two_offers_quit sign_out_download)
endif()

# Browser sign-in and the window hand-off; one scenario with Debian's chromium
# as the desktop's browser, four with the keyring locked behind its prompt.
if(TARGET zenvaro AND TARGET zenvaro-devservice)
  zenvaro_e2e_program_scenarios(sign_in_ sign_in_test.py ASAN_PROGRAM ALL)
endif()
