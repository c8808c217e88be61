# End-to-end scenarios of the price-alert poller against the development
# service: the poller's own code driven wait by wait (alerts_driver), and the
# program itself with the sandbox's keyring and notification daemon.
if(TARGET zenvaro-devservice)
  add_executable(alerts_driver e2e/alerts_driver.cpp)
  target_link_libraries(alerts_driver PRIVATE zenvaro_startup zenvaro_shell_testing)
  foreach(scenario poller_first_run poller_messages poller_bad_answers poller_session poller_duplicate_id
                   poller_oversized_answers)
    zenvaro_add_e2e_test(alerts_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice>
      -- python3 ${E2E_DIR}/alerts_test.py ${scenario} $<TARGET_FILE:alerts_driver>)
  endforeach()
endif()

if(TARGET zenvaro AND TARGET zenvaro-devservice)
  foreach(scenario program_notifies program_baseline program_long_answers)
    zenvaro_add_e2e_test(alerts_${scenario}
      ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice>
      -- /usr/bin/python3 ${E2E_DIR}/alerts_test.py ${scenario} $<TARGET_FILE:zenvaro>)
  endforeach()
  # Notification servers that do and do not render markup in the body.
  zenvaro_add_e2e_test(alerts_program_markup_server
    ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --notify-capabilities body,body-markup
    -- /usr/bin/python3 ${E2E_DIR}/alerts_test.py program_markup_server $<TARGET_FILE:zenvaro>)
  zenvaro_add_e2e_test(alerts_program_plain_server
    ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --notify-capabilities body,body-hyperlinks
    -- /usr/bin/python3 ${E2E_DIR}/alerts_test.py program_plain_server $<TARGET_FILE:zenvaro>)
endif()
