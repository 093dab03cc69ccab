# Keeps the modules in their layers and the tests free of fixed-time waits.
#
#   cmake -DROOT=<source tree> [-DWIDGETS_DIR=<QtWidgets include folder>] -P check-layering.cmake
#
# Fails (and lists every problem as "file:line: what") when
# - a module includes a module that is not below it. The layers, lowest first:
#   FolbyCore; FolbyStore and FolbyPlatform (neither includes the other); FolbyEngine;
#   FolbyUI. The program (app/) may include every module;
# - product code (the modules and app/) includes a header by a relative path
#   ("../Shell/MainWindow.h", "Sample.h") rather than from its module's root
#   ("FolbyUI/Shell/MainWindow.h"), or includes anything from tests/ or bench/; nothing
#   anywhere includes through "../" or "./";
# - a file lies directly in FolbyUI/ rather than in one of its folders;
# - a folder of FolbyUI includes a folder of FolbyUI that is not below it, or a folder
#   that has no place in the order (see ui_layers below);
# - product code continues a future on a context object's thread with QFuture::then
#   (".then(&model, …)", ".then(this, …)"): on Qt 6.4 such a continuation can run twice
#   when the future finishes as it is attached; FolbyUI/Kit/FutureResult.h hands the
#   result over through a watcher instead;
# - a QtWidgets header is included outside FolbyUI, app/, tests/ui/, tests/desktop/,
#   tests/support/ui/ and bench/ (which measures the interface too). The headers are
#   the names found in WIDGETS_DIR, plus anything spelled <QtWidgets...>;
# - the tests' shared helpers (tests/support/) include the interface (FolbyUI): they are
#   linked by every test, the interface only by its own. Its helpers (tests/support/ui/)
#   are included from nowhere but tests/ui/, tests/desktop/ and tests/support/ui/;
# - a test, the self-test or the snapshot tool (FolbyUI/SelfTest, FolbyUI/Snapshot) waits
#   a fixed time (qWait, qSleep, QThread::sleep, msleep, usleep, ::sleep, nanosleep,
#   sleep_for, sleep_until, a QEventLoop ended by a singleShot timer or by a QTimer's
#   timeout connected to its quit, over one line or several, and in the tools their own
#   pause) without saying why in a comment after the call or on the lines just above it:
#   a reason of at least three words. A "//" inside a string literal (a URL) is no
#   comment. Waiting on a condition (QTest::qWaitFor,
#   QSignalSpy::wait, QTRY_VERIFY) is the way to wait.
#
# Looked at: *.h and *.cpp below FolbyCore, FolbyStore, FolbyPlatform, FolbyEngine,
# FolbyUI, app, bench and tests. Fixtures in tests/data are not part of the tree.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "check-layering: ROOT is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# Layer of each module; a module may include its own layer's folder and lower layers.
set(layer_FolbyCore 0)
set(layer_FolbyStore 1)
set(layer_FolbyPlatform 1)
set(layer_FolbyEngine 2)
set(layer_FolbyUI 3)
set(modules FolbyCore FolbyStore FolbyPlatform FolbyEngine FolbyUI)

# The folders of FolbyUI, lowest first; a folder may include its own files and those of
# folders on lower lines, never a folder on its own line or above. The shared parts sit
# at the bottom (desktop, theme, the widget kit, the model and the pictures of files,
# the rules more than one screen reads), then the components screens compose (the file
# grid and its file menu, Quick Look; above them the parts two screens show, which offer
# that menu), the screens, all on one line so that no screen includes another, the shell
# that routes between them, and the program's entries and tools. A new folder takes its
# place here.
set(ui_layers
  "Desktop"
  "Theme"
  "Kit"
  "Model Thumbnails"
  "Rules"
  "FileGrid Preview"
  "ScreenParts"
  "Cleanup Duplicates History Home Inspector Library Onboarding Palette QuickFind Review Search Settings Sidebar Tray"
  "Shell"
  "App"
  "SelfTest"
  "Snapshot")
set(ui_layer_number 0)
foreach(line IN LISTS ui_layers)
  string(REPLACE " " ";" folders "${line}")
  foreach(folder IN LISTS folders)
    set(ui_layer_${folder} ${ui_layer_number})
  endforeach()
  math(EXPR ui_layer_number "${ui_layer_number} + 1")
endforeach()

set(widget_headers)
if(WIDGETS_DIR AND IS_DIRECTORY "${WIDGETS_DIR}")
  file(GLOB widget_headers RELATIVE "${WIDGETS_DIR}" "${WIDGETS_DIR}/*")
else()
  set(widget_headers QWidget QApplication QMainWindow QDialog QLabel QPushButton QLineEdit
    QMessageBox QLayout QVBoxLayout QHBoxLayout QAbstractItemView QListView QTableView
    QTreeView QScrollArea QMenu QSystemTrayIcon QStyle qwidget.h qapplication.h)
endif()

set(problems)

function(folby_problem file line text)
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  set(problems ${problems} "${rel}:${line}: ${text}" PARENT_SCOPE)
endfunction()

# The folder of FolbyUI a file lives in ("" for a file outside one).
function(folby_ui_folder file out)
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  if(rel MATCHES "^FolbyUI/([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Where a file lives: its module (or "app", "bench", "tests", "tests/ui", "tests/desktop",
# "tests/support", "tests/support/ui").
function(folby_place file out)
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top STREQUAL "tests")
    if(rel MATCHES "^tests/(ui|desktop|support/ui|support)/")
      set(${out} "tests/${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
      set(${out} "tests" PARENT_SCOPE)
    endif()
  else()
    set(${out} "${top}" PARENT_SCOPE)
  endif()
endfunction()

# The loop a statement quits ("&loop, &QEventLoop::quit", "loop.quit()"), or "?".
macro(folby_quit_target text out)
  if("${text}" MATCHES "&([A-Za-z_][A-Za-z0-9_]*)[ \t]*,[ \t]*&QEventLoop::(quit|exit)")
    set(${out} "${CMAKE_MATCH_1}")
  elseif("${text}" MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*(\\.|->)[ \t]*(quit|exit)[ \t]*\\(")
    set(${out} "${CMAKE_MATCH_1}")
  else()
    set(${out} "?")
  endif()
endmacro()

# Reports the timed quits of `name` that no other quit of the same loop accompanies.
macro(folby_judge_loop name)
  if(NOT loop_quit_${name})
    foreach(timed IN LISTS loop_timed_${name})
      string(REPLACE "|" ";" timed "${timed}")
      list(GET timed 0 timed_line)
      list(GET timed 1 timed_kind)
      folby_problem("${file}" ${timed_line}
        "fixed-time wait ${timed_kind} in a test: wait on a signal or a condition, or say why in a comment")
    endforeach()
  endif()
  set(loop_timed_${name} "")
  set(loop_quit_${name} FALSE)
endmacro()

# One whole statement of a test (`statement`, from line `statement_start`): notes a
# timed end of an event loop, another way out of it, or a new loop.
macro(folby_statement_waits)
  if(statement MATCHES "QEventLoop[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*(,|\\(|{|$)")
    set(declared "${CMAKE_MATCH_1}")
    if(declared IN_LIST loop_names)
      folby_judge_loop(${declared})
    endif()
  endif()
  set(timed "")
  if(statement MATCHES "singleShot[ \t]*\\(.*(quit|exit)")
    set(timed "singleShot")
  elseif(statement MATCHES "connect[ \t]*\\(.*timeout.*(quit|exit)")
    set(timed "a timer's timeout")
  endif()
  if(statement MATCHES "(quit|exit)")
    folby_quit_target("${statement}" target)
    if(NOT target IN_LIST loop_names)
      list(APPEND loop_names "${target}")
      set(loop_timed_${target} "")
      set(loop_quit_${target} FALSE)
    endif()
    if(timed STREQUAL "")
      if(statement MATCHES "(QEventLoop::(quit|exit)|(\\.|->)[ \t]*(quit|exit)[ \t]*\\()")
        set(loop_quit_${target} TRUE)
      endif()
    elseif(NOT statement_reason MATCHES "[A-Za-z]+[^A-Za-z]+[A-Za-z]+[^A-Za-z]+[A-Za-z]+")
      list(APPEND loop_timed_${target} "${statement_start}|${timed}")
    endif()
  endif()
endmacro()

set(files)
foreach(dir FolbyCore FolbyStore FolbyPlatform FolbyEngine FolbyUI app bench tests)
  if(IS_DIRECTORY "${ROOT}/${dir}")
    file(GLOB_RECURSE found "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.cpp")
    list(APPEND files ${found})
  endif()
endforeach()
list(FILTER files EXCLUDE REGEX "^${ROOT}/tests/data/")
list(SORT files)

# The names of the fixed-time waits, each matched as a call: "name(" after a character
# that cannot be part of a longer name. qWaitFor and the like are other names.
set(wait_calls "qWait|qSleep|msleep|usleep|nanosleep|sleep_for|sleep_until|sleep")

foreach(file IN LISTS files)
  folby_place("${file}" place)
  set(own_layer "")
  if(place IN_LIST modules)
    set(own_layer ${layer_${place}})
  endif()
  set(widgets_allowed FALSE)
  if(place STREQUAL "FolbyUI" OR place STREQUAL "app" OR place STREQUAL "bench"
      OR place MATCHES "^tests/(ui|desktop|support/ui)$")
    set(widgets_allowed TRUE)
  endif()
  folby_ui_folder("${file}" ui_folder)
  set(is_product FALSE)
  if(place IN_LIST modules OR place STREQUAL "app")
    set(is_product TRUE)
  endif()
  # Where fixed waits are looked for: the tests, and the developer tools that drive the
  # interface as a test does. The tools wait through their own pause as well.
  set(is_test FALSE)
  set(waits "${wait_calls}")
  if(place MATCHES "^tests")
    set(is_test TRUE)
  elseif(ui_folder STREQUAL "SelfTest" OR ui_folder STREQUAL "Snapshot")
    set(is_test TRUE)
    set(waits "${waits}|pause")
  endif()

  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  if(rel MATCHES "^FolbyUI/[^/]+$")
    folby_problem("${file}" 1 "a file directly in FolbyUI: it belongs in one of the interface's folders")
  endif()

  # Lines by hand rather than with file(STRINGS): that splits lines at bytes it does not
  # take for text (any non-ASCII character unless told the encoding), and a list element
  # with an unbalanced "[" swallows the elements after it. Semicolons, brackets and
  # backslashes (one ending a line would escape the separator) play no part in what is
  # looked for, so they become neutral characters first.
  file(READ "${file}" content)
  # An escaped backslash or quote ends no string literal: both go before the rest.
  string(REPLACE "\\\\" "  " content "${content}")
  string(REPLACE "\\\"" "  " content "${content}")
  string(REPLACE "\\" " " content "${content}")
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "[" "(" content "${content}")
  string(REPLACE "]" ")" content "${content}")
  string(REPLACE "\r" "" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(has_event_loop FALSE)
  if(content MATCHES "QEventLoop")
    set(has_event_loop TRUE)
  endif()
  set(number 0)
  set(reason_above "")
  set(statement_start 0)
  set(loop_names "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      set(quoted "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      if(is_product AND header MATCHES "^(tests|bench)/")
        folby_problem("${file}" ${number} "${place} may not include ${header}")
      elseif(header MATCHES "^tests/support/ui/"
          AND NOT place MATCHES "^tests/(ui|desktop|support/ui)$")
        folby_problem("${file}" ${number} "${place} may not include ${header}")
      elseif(place STREQUAL "tests/support" AND header MATCHES "^FolbyUI/")
        folby_problem("${file}" ${number} "${place} may not include ${header}")
      elseif(header MATCHES "(^|/)\\.\\.?/")
        folby_problem("${file}" ${number} "relative include ${header}: include from the module's root")
      elseif(is_product AND quoted STREQUAL "\"" AND NOT header MATCHES "^Folby[A-Za-z]+/"
          AND NOT header MATCHES "\\.moc$")
        folby_problem("${file}" ${number} "relative include ${header}: include from the module's root")
      endif()
      if(NOT own_layer STREQUAL "" AND header MATCHES "^(Folby[A-Za-z]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(target IN_LIST modules AND NOT target STREQUAL place)
          if(NOT layer_${target} LESS own_layer)
            folby_problem("${file}" ${number} "${place} may not include ${header}")
          endif()
        endif()
      endif()
      if(NOT ui_folder STREQUAL "" AND header MATCHES "^FolbyUI/([^/]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(NOT target STREQUAL ui_folder)
          if(NOT DEFINED ui_layer_${ui_folder})
            folby_problem("${file}" ${number}
              "FolbyUI/${ui_folder} has no place in the interface's folder order")
          elseif(NOT DEFINED ui_layer_${target})
            folby_problem("${file}" ${number}
              "FolbyUI/${target} has no place in the interface's folder order")
          elseif(NOT ui_layer_${target} LESS ui_layer_${ui_folder})
            folby_problem("${file}" ${number} "FolbyUI/${ui_folder} may not include ${header}")
          endif()
        endif()
      endif()
      if(NOT widgets_allowed)
        if(header MATCHES "^QtWidgets" OR header IN_LIST widget_headers)
          folby_problem("${file}" ${number} "QtWidgets header <${header}> outside FolbyUI")
        endif()
      endif()
    elseif(is_product AND line MATCHES "\\.then\\([ \t]*(&|this[ \t]*[,)])")
      folby_problem("${file}" ${number}
        "a future continued with a context object: hand it to onResult() or whenFinished()")
    elseif(is_test)
      # The code, then the comment after it: the comment after a call, or the comment
      # lines just above it, say why a wait is fixed.
      # A "//" inside a string literal (a URL) starts no comment: the literals before
      # the comment are passed over whole, and stand in the code as "".
      string(REPLACE "'\"'" "' '" scan "${line}")
      set(code "")
      set(comment "")
      while(TRUE)
        string(FIND "${scan}" "//" slash)
        string(FIND "${scan}" "\"" quote)
        if(slash EQUAL -1 AND quote EQUAL -1)
          string(APPEND code "${scan}")
          break()
        elseif(quote EQUAL -1 OR (slash GREATER -1 AND slash LESS quote))
          string(SUBSTRING "${scan}" 0 ${slash} before)
          string(APPEND code "${before}")
          math(EXPR slash "${slash} + 2")
          string(SUBSTRING "${scan}" ${slash} -1 comment)
          break()
        endif()
        string(SUBSTRING "${scan}" 0 ${quote} before)
        string(APPEND code "${before}\"\"")
        math(EXPR quote "${quote} + 1")
        string(SUBSTRING "${scan}" ${quote} -1 scan)
        string(FIND "${scan}" "\"" close)
        if(close EQUAL -1)
          break() # a literal that goes on past the line: nothing after it is read
        endif()
        math(EXPR close "${close} + 1")
        string(SUBSTRING "${scan}" ${close} -1 scan)
      endwhile()
      set(call "")
      if(code MATCHES "^[ \t]*(\\*|/\\*)")
        # a line of a block comment
      elseif(code MATCHES "(^|[^A-Za-z0-9_])(${waits})[ \t]*\\(")
        set(call "${CMAKE_MATCH_2}")
        if(call STREQUAL "pause" AND code MATCHES "void[ \t]+([A-Za-z_:]+::)?pause[ \t]*\\(")
          set(call "") # the tool's pause declared or defined, not called
        endif()
      endif()
      # An event loop ended by a timer: a singleShot that quits it, or a QTimer's timeout
      # connected to its quit. Either may run over several lines, so these are looked
      # for in the whole statement, from its first line until its parentheses close at
      # its end (a ";", read here as ",") or at a "{" or "}"; a reason above the
      # statement or on any of its lines counts. A loop that something else quits as
      # well (a watcher's finished, a signal) waits for that, and the timer is its
      # deadline: judged once the loop's next declaration or the file's end is reached.
      if(NOT code MATCHES "^[ \t]*(\\*|/\\*)" AND NOT code MATCHES "^[ \t]*$")
        if(statement_start EQUAL 0)
          set(statement_start ${number})
          set(statement "")
          set(statement_reason "${reason_above}")
          set(statement_depth 0)
          set(statement_lines 0)
        endif()
        string(APPEND statement " ${code}")
        string(APPEND statement_reason " ${comment}")
        string(REGEX MATCHALL "\\(" opened "${code}")
        string(REGEX MATCHALL "\\)" closed "${code}")
        list(LENGTH opened opened)
        list(LENGTH closed closed)
        math(EXPR statement_depth "${statement_depth} + ${opened} - ${closed}")
        math(EXPR statement_lines "${statement_lines} + 1")
        if((statement_depth LESS 1 AND code MATCHES "[,{}]") OR statement_lines GREATER 40)
          if(has_event_loop)
            folby_statement_waits()
          endif()
          set(statement_start 0)
        endif()
      endif()
      set(reason "${comment}")
      if(code MATCHES "^[ \t]*$" AND NOT comment STREQUAL "")
        set(reason_above "${reason_above} ${comment}")
      else()
        set(reason "${reason_above} ${comment}")
        set(reason_above "")
      endif()
      if(NOT call STREQUAL ""
          AND NOT reason MATCHES "[A-Za-z]+[^A-Za-z]+[A-Za-z]+[^A-Za-z]+[A-Za-z]+")
        folby_problem("${file}" ${number}
          "fixed-time wait ${call} in a test: wait on a signal or a condition, or say why in a comment")
      endif()
    endif()
  endforeach()
  foreach(name IN LISTS loop_names)
    folby_judge_loop(${name})
  endforeach()
endforeach()

list(LENGTH problems count)
if(count GREATER 0)
  foreach(p IN LISTS problems)
    message("${p}")
  endforeach()
  if(count EQUAL 1)
    message(FATAL_ERROR "check-layering: 1 problem")
  else()
    message(FATAL_ERROR "check-layering: ${count} problems")
  endif()
endif()
list(LENGTH files checked)
message("check-layering: ${checked} files, no problem")
