# cmake -P extract_messages.cmake -DSOURCE_DIR=... -DFILES=<list file> -DOUT=<pot>
# The template of the game's message catalog: every text marked for translation (tr, N_ and the
# templates filled with text::fill_in), whatever it holds, and, until every screen marks its texts,
# every other string literal that holds Chinese, so no player text of the screens, the rules, the
# server or the tools can be missed. Unmarked literals without a Chinese character (keys, paths, log
# lines) are left out.
foreach(tool xgettext msggrep msgcat)
  find_program(${tool}_PROGRAM ${tool} REQUIRED)
endforeach()
set(ENV{LC_ALL} C.UTF-8)
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${errors}")
  endif()
endfunction()

set(common --from-code=UTF-8 --language=C++ --keyword=tr --keyword=N_ --keyword=fill_in:1 --flag=fill_in:1:c-format
  --flag=format:1:c-format --add-comments=TRANSLATORS: --no-wrap --package-name=velmora
  --msgid-bugs-address=velmora@example.org --files-from=${FILES})
run(xgettext ${xgettext_PROGRAM} ${common} --output=${OUT}.marked)
run(xgettext ${xgettext_PROGRAM} ${common} --extract-all --output=${OUT}.all)
# Han characters (CJK extension A and the unified block); a lone punctuation mark is no text.
run(msggrep ${msggrep_PROGRAM} --msgid --extended-regexp --regexp=[㐀-鿿] --no-wrap ${OUT}.all --output-file=${OUT}.han)
set(parts ${OUT}.han)
if(EXISTS ${OUT}.marked)  # xgettext writes nothing when nothing is marked
  list(PREPEND parts ${OUT}.marked)
endif()
run(msgcat ${msgcat_PROGRAM} --use-first --no-wrap ${parts} --output-file=${OUT})
file(REMOVE ${OUT}.all ${OUT}.han ${OUT}.marked)
# The empty literals of the code merge into the header entry; their places mean nothing there.
file(READ ${OUT} pot)
string(FIND "${pot}" "msgid \"\"" header_end)
string(SUBSTRING "${pot}" 0 ${header_end} header)
string(SUBSTRING "${pot}" ${header_end} -1 rest)
string(REGEX REPLACE "#:[^\n]*\n" "" header "${header}")
file(WRITE ${OUT} "${header}${rest}")
