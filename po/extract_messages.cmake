# cmake -P extract_messages.cmake -DSOURCE_DIR=... -DFILES=<list file> -DOUT=<pot>
# The template of the game's message catalog: every text marked for translation (tr, N_ and the
# templates filled with text::fill), and, until every screen marks its texts, every other string
# literal that holds Chinese, so no player text of the screens, the rules, the server or the tools
# can be missed. Literals without a Chinese character (keys, paths, log lines) are left out.
foreach(tool xgettext msggrep)
  find_program(${tool}_PROGRAM ${tool} REQUIRED)
endforeach()
set(ENV{LC_ALL} C.UTF-8)
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
execute_process(
  COMMAND ${xgettext_PROGRAM} --from-code=UTF-8 --language=C++ --extract-all
    --keyword=tr --keyword=N_ --keyword=fill:1 --flag=fill:1:c-format --flag=format:1:c-format
    --add-comments=TRANSLATORS: --no-wrap --package-name=velmora --msgid-bugs-address=velmora@example.org
    --files-from=${FILES} --output=${OUT}.all
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "xgettext failed:\n${errors}")
endif()
# Han characters (CJK extension A and the unified block); a lone punctuation mark is no text.
execute_process(
  COMMAND ${msggrep_PROGRAM} --msgid --extended-regexp --regexp=[㐀-鿿] --no-wrap ${OUT}.all --output-file=${OUT}
  RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "msggrep failed:\n${errors}")
endif()
file(REMOVE ${OUT}.all)
# The empty literals of the code merge into the header entry; their places mean nothing there.
file(READ ${OUT} pot)
string(FIND "${pot}" "msgid \"\"" header_end)
string(SUBSTRING "${pot}" 0 ${header_end} header)
string(SUBSTRING "${pot}" ${header_end} -1 rest)
string(REGEX REPLACE "#:[^\n]*\n" "" header "${header}")
file(WRITE ${OUT} "${header}${rest}")
