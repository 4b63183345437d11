# The front end's unit tests (their JSON report feeds CI's summary line) and the browser
# end-to-end test against the dev host.
find_program(NODE node REQUIRED)
add_test(NAME frontend.vitest
  COMMAND ${NPM} exec --offline -- vitest run --reporter=default --reporter=json
          --outputFile.json=${CMAKE_BINARY_DIR}/vitest-report.json
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
add_test(NAME e2e.devhost
  COMMAND ${NODE} e2e/devhost.e2e.mjs $<TARGET_FILE:korvanel-devhost> ${KV_DIST_DIR} ${FIXTURE_DIR}
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
set_tests_properties(e2e.devhost PROPERTIES TIMEOUT 240)
