# The game as a web page: velmora.js, velmora.wasm and velmora.data (what is loaded before the
# first frame), then the site folder (build/web/site for the web preset) with content-hashed
# names, the entry page, the manifest, the service worker, the icons and precompressed copies,
# ready for any static host.
set(VELMORA_WEB_PACK ${CMAKE_BINARY_DIR}/web-pack)
set(pack_stamp ${VELMORA_WEB_PACK}/.stamp)
add_custom_command(OUTPUT ${pack_stamp}
  COMMAND ${VELMORA_PYTHON} ${PROJECT_SOURCE_DIR}/src/platform/web/pack_assets.py
    --assets ${VELMORA_PACKAGE_DIR}/assets --source ${PROJECT_SOURCE_DIR} --out ${VELMORA_WEB_PACK}
    --stamp ${pack_stamp}
  DEPENDS velmora_assets ${VELMORA_PACKAGE_DIR}/assets/.stamp ${PROJECT_SOURCE_DIR}/src/platform/web/pack_assets.py
  COMMENT "The page's share of the assets (fonts for the game's texts, Ogg loop, pictures apart)"
  VERBATIM)
add_custom_target(velmora_web_pack DEPENDS ${pack_stamp})
add_dependencies(velmora velmora_web_pack)

target_link_libraries(velmora PRIVATE velmora_web_page)
set_target_properties(velmora PROPERTIES SUFFIX ".js")
target_link_options(velmora PRIVATE ${VELMORA_WEB_LINK_OPTIONS}
  "SHELL:--preload-file ${VELMORA_PACKAGE_DIR}/data@/data"
  "SHELL:--preload-file ${VELMORA_PACKAGE_DIR}/locale@/locale"
  "SHELL:--preload-file ${VELMORA_WEB_PACK}/preload/assets@/assets"
  "SHELL:--exclude-file *.stamp")
set_property(TARGET velmora APPEND PROPERTY LINK_DEPENDS ${pack_stamp})

file(GLOB VELMORA_WEB_PAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/web/page/*)
set(VELMORA_WEB_SITE ${CMAKE_BINARY_DIR}/site)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/.site-stamp
  COMMAND ${VELMORA_PYTHON} ${PROJECT_SOURCE_DIR}/src/platform/web/make_site.py
    --build ${VELMORA_PACKAGE_DIR} --page ${PROJECT_SOURCE_DIR}/src/platform/web/page
    --pictures ${VELMORA_WEB_PACK}/pictures --icons ${VELMORA_PACKAGE_DIR}/assets/desktop
    --out ${VELMORA_WEB_SITE} --stamp ${CMAKE_BINARY_DIR}/.site-stamp
  DEPENDS velmora ${VELMORA_WEB_PAGE_FILES} ${PROJECT_SOURCE_DIR}/src/platform/web/make_site.py ${pack_stamp}
  COMMENT "The site folder (site/)"
  VERBATIM)
add_custom_target(velmora_web_site ALL DEPENDS ${CMAKE_BINARY_DIR}/.site-stamp)
