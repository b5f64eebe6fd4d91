# cmake -P extract_data.cmake -DDATA_DIR=<data/> -DOUT=<pot>
# The template of the packaged data's catalog: every text of data/catalog.json and of each
# registered species that holds something beyond ASCII (names, descriptions, identification notes,
# ranges, item, recipe, region, habitat and task texts), once each, file by file in the registry's
# order (keys in alphabetical order: CMake's JSON reader sorts them), with the file and the key it
# stands under for the translator. Ids, numbers, scientific
# names and addresses are ASCII and stay out.
set(ids "")  # one per text, in order of first appearance

# Walks one JSON file without recursion (CMake functions have no return values): a work list of
# key paths, each joined with "|", taken from the front so a record's texts stay together.
macro(collect file where)
  file(READ ${file} doc)
  set(work "root")
  while(work)
    list(POP_FRONT work path)
    string(REPLACE "|" ";" keys "${path}")
    list(POP_FRONT keys)
    string(JSON type TYPE "${doc}" ${keys})
    if(type STREQUAL "STRING")
      string(JSON value GET "${doc}" ${keys})
      # A byte from 0x80 up, found on the hex digits: CMake's expressions have no byte ranges.
      string(HEX "${value}" hex)
      if(hex MATCHES "^(..)*[89a-f].")
        string(REPLACE "\\" "\\\\" value "${value}")
        string(REPLACE "\"" "\\\"" value "${value}")
        string(REPLACE "\n" "\\n" value "${value}")
        string(MD5 id "${value}")
        if(NOT DEFINED text_${id})
          set(text_${id} "${value}")
          list(APPEND ids ${id})
        endif()
        string(REPLACE ";" "/" key_path "${keys}")
        string(APPEND where_${id} "#. ${where}:/${key_path}\n")
      endif()
    elseif(type STREQUAL "OBJECT" OR type STREQUAL "ARRAY")
      string(JSON length LENGTH "${doc}" ${keys})
      set(children "")
      if(length GREATER 0)
        math(EXPR last "${length} - 1")
        foreach(i RANGE ${last})
          if(type STREQUAL "OBJECT")
            string(JSON key MEMBER "${doc}" ${keys} ${i})
          else()
            set(key ${i})
          endif()
          list(APPEND children "${path}|${key}")
        endforeach()
      endif()
      list(PREPEND work ${children})
    endif()
  endwhile()
endmacro()

collect(${DATA_DIR}/catalog.json data/catalog.json)
file(READ ${DATA_DIR}/registry.json registry)
string(JSON count LENGTH "${registry}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON species GET "${registry}" ${i})
  collect(${DATA_DIR}/species/${species}.json data/species/${species}.json)
endforeach()

set(pot "# The packaged catalog and species data of 苔湾 Turtle Velmora, for translation.\n")
string(APPEND pot "# Each entry names the file and the key its text stands under.\n")
string(APPEND pot "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: velmora-data\\n\"\n")
string(APPEND pot "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n")
string(APPEND pot "\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n")
string(APPEND pot "\"Content-Transfer-Encoding: 8bit\\n\"\n")
foreach(id ${ids})
  string(APPEND pot "\n${where_${id}}msgid \"${text_${id}}\"\nmsgstr \"\"\n")
endforeach()
file(WRITE ${OUT}.tmp "${pot}")
# Only a changed template touches the output, so nothing after it rebuilds for nothing.
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
