# cmake -DCHECK=<po/check.cmake> -DFIXTURE=<this folder> -DWORK=<scratch> -P check_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
function(check po out_var result_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPO=${FIXTURE}/${po} -DPOT=${FIXTURE}/sample.pot
      -DMERGED=${WORK}/${po}.merged -DMO=${WORK}/${po}.mo -P ${CHECK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  set(${out_var} "${out}${err}" PARENT_SCOPE)
  set(${result_var} ${result} PARENT_SCOPE)
endfunction()

check(incomplete.po out result)
if(result EQUAL 0)
  message(FATAL_ERROR "an incomplete catalog passed the check:\n${out}")
endif()
foreach(named "no English: \"新建生态缸需要 %d TC\"" "no English: \"已投下龟粮\"" "needs review: \"龟币不足\"")
  string(FIND "${out}" "${named}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${named}:\n${out}")
  endif()
endforeach()
string(FIND "${out}" "养护完成" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the check named a translated text:\n${out}")
endif()

check(complete.po out result)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/complete.po.mo)
  message(FATAL_ERROR "a complete catalog did not compile:\n${out}")
endif()

check(bad_format.po out result)
# CMake wraps the lines of the message it prints.
if(result EQUAL 0 OR NOT out MATCHES "format[ \n]+specifications")
  message(FATAL_ERROR "msgfmt --check let a translation with other directives through:\n${out}")
endif()
