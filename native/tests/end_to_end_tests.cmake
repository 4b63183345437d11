# The front end's unit tests (their JSON report feeds CI's summary line), the browser test
# against the dev host, and the real-window tests of the desktop shell under Xvfb.
find_program(NODE node REQUIRED)
find_program(XVFB_RUN xvfb-run REQUIRED)
# A test of the desktop shell in its own X server (the screen every real-window test uses).
function(kv_window_test name script)
  add_test(NAME ${name}
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1400x900x24 -nolisten tcp -noreset" ${NODE} ${script} ${ARGN}
    WORKING_DIRECTORY ${KV_FRONTEND_DIR})
endfunction()
# A browser test of the front end against the dev host, with the fixtures (more arguments after).
function(kv_devhost_test name script)
  add_test(NAME ${name}
    COMMAND ${NODE} ${script} $<TARGET_FILE:korvanel-devhost> ${KV_DIST_DIR} ${FIXTURE_DIR} ${ARGN}
    WORKING_DIRECTORY ${KV_FRONTEND_DIR})
endfunction()
add_test(NAME frontend.vitest
  COMMAND ${NPM} exec --offline -- vitest run --reporter=default --reporter=json
          --outputFile.json=${CMAKE_BINARY_DIR}/vitest-report.json
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
kv_devhost_test(e2e.devhost e2e/devhost.e2e.mjs)
# The dev host under hostile load (no browser): descriptors limited by prlimit (util-linux).
find_program(PRLIMIT prlimit REQUIRED)
add_test(NAME e2e.devhost_hostile
  COMMAND ${NODE} e2e/devhost_hostile.e2e.mjs $<TARGET_FILE:korvanel-devhost> ${KV_DIST_DIR}
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
set_tests_properties(e2e.devhost_hostile PROPERTIES TIMEOUT 120)
# Slow pages at the dev host (no browser): commands and files are answered meanwhile, and pages
# whose clients hung up while waiting are not drawn.
kv_devhost_test(e2e.devhost_renders e2e/devhost_renders.e2e.mjs)
set_tests_properties(e2e.devhost_renders PROPERTIES TIMEOUT 180)
kv_devhost_test(e2e.canvas e2e/canvas.e2e.mjs ${CMAKE_BINARY_DIR}/e2e-output)
kv_window_test(e2e.shell_webdriver e2e/shell.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
kv_window_test(e2e.editing_window e2e/editing_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# Drawing on a CAD print and the panel's controls with real X input: a double-click closing an
# area, the arrow and Page keys on a focused slider and in the open scale menu.
kv_window_test(e2e.drawing_window e2e/drawing_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# Escape in the calibration dialog's field, and after the area tool drops the markup it began,
# pressed as real keys: the selection behind the dialog stays, a dropped markup leaves it.
kv_window_test(e2e.escape_window e2e/escape_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# Takeoff with real X input on turned and cropped sheets: calibration by clicks, zooms and pans
# between clicks, undo and redo mid-shape and in a long chain, edits, a copy onto another turn,
# reopen and the export's pixels where the screen drew.
kv_window_test(e2e.turned_sheets_window e2e/turned_sheets_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
set_tests_properties(e2e.turned_sheets_window PROPERTIES TIMEOUT 240 RESOURCE_LOCK x_display)
kv_window_test(e2e.window_pointer e2e/window_pointer.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# Real Shift presses and releases, S taps and wheel steps under a pointer held still: the snap
# marker, the crosshair and the next click follow; the tool keys and the comparison's grab cursor too.
# Real clicks, a wheel step and a tap of S while the page's main thread is held: the clicks land
# under the view they were made in, though the wheel step was handed over first; the tap toggles;
# a click right after Page Down, handled before the next page shows, puts no point on it.
kv_window_test(e2e.busy_page_window e2e/busy_page_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
set_tests_properties(e2e.busy_page_window PROPERTIES TIMEOUT 240 RESOURCE_LOCK x_display)
kv_window_test(e2e.snap_still_pointer_window e2e/snap_still_pointer_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# The shell at twice the scale on a 2800 x 1800 screen with a window manager: sharp pages, clicks
# and drags where the pointer is, drags ended by Escape and right-clicks, the title bar's
# double-click and move, small and maximised windows.
add_test(NAME e2e.hidpi_window
  COMMAND ${CMAKE_COMMAND} -E env GDK_SCALE=2
          ${XVFB_RUN} -a -s "-screen 0 2800x1800x24 -nolisten tcp -noreset" ${NODE} e2e/hidpi_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR}
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
set_tests_properties(e2e.hidpi_window PROPERTIES TIMEOUT 240 RESOURCE_LOCK x_display)
# The desktop's text scale zooms the page beyond the device pixel ratio: the canvas stays sharp.
add_test(NAME e2e.text_scale_window
  COMMAND ${CMAKE_COMMAND} -E env GDK_SCALE=2 GDK_DPI_SCALE=1.5
          ${XVFB_RUN} -a -s "-screen 0 2800x1800x24 -nolisten tcp -noreset" ${NODE} e2e/text_scale_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR}
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
set_tests_properties(e2e.text_scale_window PROPERTIES TIMEOUT 240 RESOURCE_LOCK x_display)
# Controls in crowded places (the top bar with the search open, the wizard's scrolled switches, a
# very long file name's remove button) pressed with real clicks at their centres.
kv_window_test(e2e.reach_window e2e/reach_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# Every list whose rows end in buttons, at 900 x 600 and 1280 x 720 with the side panel at its
# narrowest and widest: each button pressed with a real click at its centre.
kv_window_test(e2e.reach_lists_window e2e/reach_lists_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# The estimate wizard's tax rate typed with real keys.
kv_window_test(e2e.wizard_typing_window e2e/wizard_typing_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# Keys typed at once after Ctrl+N as the window shows, the calibration's second click and a
# note's: each reaches the dialog's field, in order, none the page behind.
kv_window_test(e2e.type_at_once_window e2e/type_at_once_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
set_tests_properties(e2e.type_at_once_window PROPERTIES TIMEOUT 240 RESOURCE_LOCK x_display)
# Save and Save As pressed as real keys on a project that cannot be saved: both say so.
kv_window_test(e2e.save_keys_window e2e/save_keys_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# The help guide opened with a project leaves a real Ctrl+O and a real click on Open their file chooser.
kv_window_test(e2e.guide_open_window e2e/guide_open_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# The takeoff table and the page list by keyboard alone: Tab to a header, a group, a row, a PDF and its
# buttons; Enter and Space press them.
kv_window_test(e2e.list_keys_window e2e/list_keys_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# Keys that belong to a control: the Columns menu's reorder arrows by the arrow keys and Enter, and
# letters typed into a focused unit list leaving the page view where it is.
kv_window_test(e2e.view_keys_window e2e/view_keys_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# The keyboard's road on a German layout (AltGr, dead keys, Compose, pasted Chinese): a new project,
# Page Down held over large sheets, dialogs and a rename closed, the keyboard left with a control.
kv_window_test(e2e.focus_keys_window e2e/focus_keys_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# The window manager's close (a real Alt+F4 through openbox) and the window icons.
kv_window_test(e2e.window_close e2e/window_close.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# The session ending (SIGTERM, SIGHUP) a moment after drawing and typing: the in-app store keeps
# it all, and the next launch reopens it from Recent Projects.
kv_window_test(e2e.session_end_window e2e/session_end_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
kv_window_test(e2e.shell_update e2e/update.e2e.mjs $<TARGET_FILE:korvanel>)
kv_window_test(e2e.shell_signin e2e/signin_window.e2e.mjs $<TARGET_FILE:korvanel>)
add_test(NAME e2e.shell_second_launch
  COMMAND bash e2e/second_launch.sh $<TARGET_FILE:korvanel>
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
add_test(NAME e2e.signin
  COMMAND ${NODE} e2e/signin.e2e.mjs $<TARGET_FILE:korvanel-devhost> ${KV_DIST_DIR}
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
kv_devhost_test(e2e.pan e2e/pan.e2e.mjs ${CMAKE_BINARY_DIR}/e2e-output)
set_tests_properties(e2e.pan PROPERTIES TIMEOUT 120)
kv_devhost_test(e2e.road e2e/road.e2e.mjs ${CMAKE_BINARY_DIR}/e2e-output)
kv_devhost_test(e2e.finding e2e/finding.e2e.mjs ${CMAKE_BINARY_DIR}/e2e-output)
set_tests_properties(e2e.finding PROPERTIES TIMEOUT 240)
kv_window_test(e2e.finding_window e2e/finding_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
set_tests_properties(e2e.finding_window PROPERTIES TIMEOUT 240 RESOURCE_LOCK x_display)
kv_devhost_test(e2e.editing e2e/editing.e2e.mjs)
# The pointer held still while Shift, the snap toggle, the view, the page, the tool and the theme
# change by keys and the wheel: the snap marker, the crosshair and the badge follow at once, and
# the next click lands where they showed.
kv_devhost_test(e2e.snap_still_pointer e2e/snap_still_pointer.e2e.mjs)
# Keys typed while the page is busy right after the calibration's second click go into its field;
# count and ruler clicks sent with a page turn, handled before the new page shows, place nothing.
kv_devhost_test(e2e.busy_page e2e/busy_page.e2e.mjs)
set_tests_properties(e2e.busy_page PROPERTIES TIMEOUT 180)
kv_devhost_test(e2e.pricing e2e/pricing.e2e.mjs ${CMAKE_BINARY_DIR}/e2e-output)
# The estimates road in the real window: totals, the CSV's first bytes and the estimate PDF.
kv_window_test(e2e.shell_estimates e2e/estimates_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# Estimates view totals, CSV bytes, the wizard's defaults, the estimate PDF (pdftotext) and the workbook.
kv_devhost_test(e2e.estimates e2e/estimates.e2e.mjs)
# Short logs of faults the randomized soak (e2e/soak.mjs) found, replayed with its invariant checks.
file(GLOB KV_SOAK_REPROS ${KV_FRONTEND_DIR}/e2e/soak-repros/*.jsonl)
list(JOIN KV_SOAK_REPROS "," KV_SOAK_REPRO_LIST)
add_test(NAME e2e.soak_repros
  COMMAND ${NODE} e2e/soak.mjs $<TARGET_FILE:korvanel-devhost> ${KV_DIST_DIR} ${FIXTURE_DIR} --replay ${KV_SOAK_REPRO_LIST} --every 1000
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
set_tests_properties(e2e.soak_repros PROPERTIES TIMEOUT 240)
kv_devhost_test(e2e.keep_work e2e/keep_work.e2e.mjs)
# Opens and saves that overlap other work: a slow open overtaken, a plan revised, sources gone.
kv_devhost_test(e2e.project_races e2e/project_races.e2e.mjs)
# Plans revised under their ids: search and the auto-count sample read the new drawing; Save As
# keeps plans whose files are gone.
kv_devhost_test(e2e.plan_revisions e2e/plan_revisions.e2e.mjs)
# The dev host killed mid-extraction and started again: the stored project resumes the extraction.
kv_devhost_test(e2e.resume_extraction e2e/resume_extraction.e2e.mjs)
set_tests_properties(e2e.resume_extraction PROPERTIES TIMEOUT 240)
# "Open in New Window" with real X input; the viewer window's pixels read from the X server.
kv_window_test(e2e.shell_viewer_window e2e/viewer_window.e2e.mjs $<TARGET_FILE:korvanel> $<TARGET_FILE:window_shot> ${FIXTURE_DIR}
    ${CMAKE_BINARY_DIR}/e2e-output)
# Page list, export dialog (checked with pdfinfo and pdftotext), project list and page viewer.
kv_devhost_test(e2e.sheets e2e/sheets.e2e.mjs ${CMAKE_BINARY_DIR}/e2e-output)
# Turned, cropped, offset, inherited, UserUnit and tiled sheets: each drawn box shows where its
# world units say and measures its true size in feet and metres, on screen after a reopen, in the
# marked-up export (rendered by mutool) and in the estimate.
kv_devhost_test(e2e.odd_sheets e2e/odd_sheets.e2e.mjs ${CMAKE_BINARY_DIR}/e2e-output)
set_tests_properties(e2e.odd_sheets PROPERTIES TIMEOUT 240)
# The first screen without the page view's code; that code arriving mid-edit takes no keystroke.
kv_devhost_test(e2e.later_parts e2e/later_parts.e2e.mjs)
# The first screen drawn from the page's markup before its code is the ready application's frame.
add_test(NAME e2e.first_screen
  COMMAND ${NODE} e2e/first_screen.e2e.mjs $<TARGET_FILE:korvanel-devhost> ${KV_DIST_DIR}
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
# Two generated revisions of a sheet compared: the changed rectangle's colour, three-point alignment.
kv_devhost_test(e2e.compare e2e/compare.e2e.mjs ${CMAKE_BINARY_DIR}/e2e-output)
# The comparison in the real window: real clicks start it, choose the page and align three point
# pairs; the window's pixels show the changed rectangle in one colour.
kv_window_test(e2e.compare_window e2e/compare_window.e2e.mjs $<TARGET_FILE:korvanel> $<TARGET_FILE:window_shot> ${FIXTURE_DIR}
    ${CMAKE_BINARY_DIR}/e2e-output)
set_tests_properties(e2e.compare_window PROPERTIES TIMEOUT 240 RESOURCE_LOCK x_display)
set_tests_properties(e2e.devhost e2e.canvas e2e.compare e2e.road e2e.pricing e2e.estimates e2e.signin e2e.keep_work e2e.project_races e2e.plan_revisions e2e.sheets e2e.later_parts e2e.first_screen e2e.editing e2e.shell_webdriver e2e.reach_window e2e.reach_lists_window e2e.wizard_typing_window e2e.save_keys_window e2e.guide_open_window e2e.list_keys_window e2e.view_keys_window e2e.focus_keys_window e2e.window_pointer e2e.window_close e2e.session_end_window e2e.editing_window e2e.drawing_window e2e.escape_window e2e.shell_update e2e.shell_viewer_window e2e.shell_second_launch e2e.shell_estimates e2e.shell_signin PROPERTIES TIMEOUT 240)
# -noreset: the X server otherwise resets when its last client goes (a test's window closing before
# the next session starts), and an application connecting meanwhile finds no display.
# The real-window tests each start an X server: one at a time.
set_tests_properties(e2e.shell_webdriver e2e.reach_window e2e.reach_lists_window e2e.wizard_typing_window e2e.save_keys_window e2e.guide_open_window e2e.list_keys_window e2e.view_keys_window e2e.focus_keys_window e2e.window_pointer e2e.window_close e2e.session_end_window e2e.editing_window e2e.drawing_window e2e.escape_window e2e.shell_update e2e.shell_viewer_window e2e.shell_second_launch e2e.shell_estimates e2e.shell_signin PROPERTIES RESOURCE_LOCK x_display)
# The markup layer on a bare PixiJS stage in headless Chromium (a demo page built for the test).
add_test(NAME e2e.drawing_layer
  COMMAND ${NODE} e2e/drawing.e2e.mjs ${CMAKE_BINARY_DIR}/drawing-demo
  WORKING_DIRECTORY ${KV_FRONTEND_DIR})
set_tests_properties(e2e.drawing_layer PROPERTIES TIMEOUT 120)
# The shell's file chooser holds the input while it is up: a real click and Ctrl+O on the main
# window beside it reach no page and open no second chooser.
kv_window_test(e2e.file_dialog_window e2e/file_dialog_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
# An estimator's day on two gnuplot plan sheets: calibrated and taken off with real clicks, priced,
# and the CSV, the estimate PDF and the workbook checked against figures worked out by hand, again
# after edits and an undo, and over pages at 203 items.
kv_window_test(e2e.estimate_day_window e2e/estimate_day_window.e2e.mjs $<TARGET_FILE:korvanel> ${FIXTURE_DIR})
set_tests_properties(e2e.estimate_day_window PROPERTIES TIMEOUT 600 RESOURCE_LOCK x_display)
