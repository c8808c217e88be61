# End-to-end scenarios of the price-alert poller against the development
# service: the poller's own code driven wait by wait (alerts_driver, the
# poller_* scenarios), and the program itself with the sandbox's keyring and
# notification daemon (program_*).
zenvaro_e2e_scenarios(alerts_test.py alerts_scenarios)
set(alerts_poller_scenarios ${alerts_scenarios})
list(FILTER alerts_poller_scenarios INCLUDE REGEX "^poller_")
set(alerts_program_scenarios ${alerts_scenarios})
list(FILTER alerts_program_scenarios EXCLUDE REGEX "^poller_")

if(TARGET zenvaro-devservice)
  add_executable(alerts_driver e2e/alerts_driver.cpp)
  target_link_libraries(alerts_driver PRIVATE zenvaro_startup zenvaro_shell_testing)
  foreach(scenario IN LISTS alerts_poller_scenarios)
    zenvaro_add_e2e_test(alerts_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice>
      -- python3 ${E2E_DIR}/alerts_test.py ${scenario} $<TARGET_FILE:alerts_driver>)
  endforeach()
  zenvaro_e2e_asan_program(alerts_ alerts_scenarios ${alerts_poller_scenarios})
endif()

if(TARGET zenvaro AND TARGET zenvaro-devservice)
  # Notification servers that do and do not render markup in the body.
  set(notify_capabilities_program_markup_server body,body-markup)
  set(notify_capabilities_program_plain_server body,body-hyperlinks)
  zenvaro_e2e_check(alerts_scenarios program_markup_server program_plain_server)
  foreach(scenario IN LISTS alerts_program_scenarios)
    set(capabilities "")
    if(DEFINED notify_capabilities_${scenario})
      set(capabilities --notify-capabilities ${notify_capabilities_${scenario}})
    endif()
    zenvaro_add_e2e_test(alerts_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> ${capabilities}
      -- /usr/bin/python3 ${E2E_DIR}/alerts_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  zenvaro_e2e_asan_program(alerts_ alerts_scenarios program_markup_server)
endif()
