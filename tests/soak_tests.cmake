# The soak benchmark's short run (scripts/soak --smoke): loose limits on what
# a long run must not leave behind. Labelled soak, not e2e: it takes minutes.
if(TARGET zenvaro AND TARGET alerts_driver)
  add_test(NAME soak.smoke
    COMMAND ${ZENVARO_SANDBOX} --devservice $<TARGET_FILE:zenvaro-devservice> --
      /usr/bin/python3 ${PROJECT_SOURCE_DIR}/bench/soak.py --smoke --program $<TARGET_FILE:zenvaro>
      --alerts-driver $<TARGET_FILE:alerts_driver> --plot ${CMAKE_CURRENT_BINARY_DIR}/soak-smoke.png)
  set_tests_properties(soak.smoke PROPERTIES LABELS soak TIMEOUT 600)
endif()
