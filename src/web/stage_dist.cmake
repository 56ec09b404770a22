# Stages the static part of the web client next to the compiled game in DIST: the page (web/), the
# pictures and sounds of the game (data/pictures, data/sounds, and web/pictures for the page's
# own), and assets.json naming every picture and sound by its name without the extension, which
# is how the game refers to them. An SVG wins over a PNG of the same name.
#
# Then the files a first visit loads get names carrying their content's hash (wabah.<hash>.wasm,
# …; the page and the boot script are rewritten to name them), which the server lets browsers
# keep for good, and every text, script, picture and module gets a gzip copy beside it
# (<file>.gz), which the server sends to browsers that take gzip.
# Run as: cmake -DSOURCE_DIR=<repository> -DDIST=<dist folder> -P stage_dist.cmake

function(copy_if_changed from to)
  get_filename_component(folder "${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${from}" "${to}" ONLY_IF_DIFFERENT)
endfunction()

function(json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

file(GLOB page_files RELATIVE "${SOURCE_DIR}/web" "${SOURCE_DIR}/web/*.html" "${SOURCE_DIR}/web/*.css"
     "${SOURCE_DIR}/web/*.js")
foreach(name IN LISTS page_files)
  copy_if_changed("${SOURCE_DIR}/web/${name}" "${DIST}/${name}")
endforeach()

# kind: pictures or sounds; the JSON object of name -> file goes to the variable named by `out`.
function(stage_assets kind out)
  set(patterns)
  if(kind STREQUAL "pictures")
    set(extensions png svg)
  else()
    set(extensions wav mp3 ogg)
  endif()
  set(members "")
  set(names "")
  foreach(folder "${SOURCE_DIR}/web/${kind}" "${SOURCE_DIR}/data/${kind}")
    foreach(extension IN LISTS extensions)
      file(GLOB files RELATIVE "${folder}" "${folder}/*.${extension}")
      list(SORT files)
      foreach(file IN LISTS files)
        copy_if_changed("${folder}/${file}" "${DIST}/${kind}/${file}")
        get_filename_component(name "${file}" NAME_WE)
        # Later extensions in the list win: svg over png, ogg over mp3 over wav.
        set(chosen_${name} "${file}")
        list(APPEND names "${name}")
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  foreach(name IN LISTS names)
    json_string(key "${name}")
    json_string(value "${chosen_${name}}")
    if(NOT members STREQUAL "")
      string(APPEND members ",")
    endif()
    string(APPEND members "\n    ${key}: ${value}")
  endforeach()
  set(${out} "{${members}\n  }" PARENT_SCOPE)
endfunction()

stage_assets(pictures pictures_json)
stage_assets(sounds sounds_json)
set(manifest "{\n  \"pictures\": ${pictures_json},\n  \"sounds\": ${sounds_json}\n}\n")
set(manifest_path "${DIST}/assets.json")
if(NOT EXISTS "${manifest_path}")
  file(WRITE "${manifest_path}" "${manifest}")
else()
  file(READ "${manifest_path}" previous)
  if(NOT previous STREQUAL manifest)
    file(WRITE "${manifest_path}" "${manifest}")
  endif()
endif()

# Writes `content` to DIST/<stem>.<hash>.<extension>, drops older hashed copies of that file and
# sets `out` to the new name.
function(write_hashed stem extension content out)
  string(SHA256 hash "${content}")
  string(SUBSTRING "${hash}" 0 10 hash)
  set(name "${stem}.${hash}.${extension}")
  file(GLOB older "${DIST}/${stem}.*.${extension}" "${DIST}/${stem}.*.${extension}.gz")
  foreach(file IN LISTS older)
    get_filename_component(old_name "${file}" NAME)
    if(NOT old_name STREQUAL name AND NOT old_name STREQUAL "${name}.gz")
      file(REMOVE "${file}")
    endif()
  endforeach()
  if(NOT EXISTS "${DIST}/${name}")
    file(WRITE "${DIST}/${name}" "${content}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# The module is binary: copied under its hashed name rather than read as text.
if(EXISTS "${DIST}/wabah.wasm" AND EXISTS "${DIST}/wabah.js")
  file(SHA256 "${DIST}/wabah.wasm" wasm_hash)
  string(SUBSTRING "${wasm_hash}" 0 10 wasm_hash)
  set(wasm_name "wabah.${wasm_hash}.wasm")
  file(GLOB older "${DIST}/wabah.*.wasm" "${DIST}/wabah.*.wasm.gz")
  foreach(file IN LISTS older)
    get_filename_component(old_name "${file}" NAME)
    if(NOT old_name STREQUAL wasm_name AND NOT old_name STREQUAL "${wasm_name}.gz")
      file(REMOVE "${file}")
    endif()
  endforeach()
  file(COPY_FILE "${DIST}/wabah.wasm" "${DIST}/${wasm_name}" ONLY_IF_DIFFERENT)

  file(READ "${DIST}/wabah.js" module_js)
  write_hashed(wabah js "${module_js}" module_name)
  file(READ "${DIST}/style.css" style)
  write_hashed(style css "${style}" style_name)
  file(READ "${DIST}/boot.js" boot)
  string(REPLACE "'wabah.wasm'" "'${wasm_name}'" boot "${boot}")
  string(REPLACE "'wabah.js'" "'${module_name}'" boot "${boot}")
  write_hashed(boot js "${boot}" boot_name)
  file(READ "${DIST}/index.html" page)
  string(REPLACE "href=\"style.css\"" "href=\"${style_name}\"" page "${page}")
  string(REPLACE "src=\"boot.js\"" "src=\"${boot_name}\"" page "${page}")
  string(REPLACE "<link rel=\"stylesheet\"" "<link rel=\"preload\" href=\"${wasm_name}\" as=\"fetch\" crossorigin>\n  <link rel=\"stylesheet\"" page "${page}")
  file(WRITE "${DIST}/index.html.staged" "${page}")
  file(COPY_FILE "${DIST}/index.html.staged" "${DIST}/index.html" ONLY_IF_DIFFERENT)
  file(REMOVE "${DIST}/index.html.staged")
endif()

# Gzip copies, made again whenever the file is newer than its copy.
file(GLOB_RECURSE compressible "${DIST}/*.html" "${DIST}/*.js" "${DIST}/*.css" "${DIST}/*.wasm" "${DIST}/*.json"
     "${DIST}/*.svg" "${DIST}/*.wav")
foreach(file IN LISTS compressible)
  if(NOT EXISTS "${file}.gz" OR "${file}" IS_NEWER_THAN "${file}.gz")
    file(ARCHIVE_CREATE OUTPUT "${file}.gz" PATHS "${file}" FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
  endif()
endforeach()
