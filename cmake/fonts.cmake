# Font tables generated at build time from Debian's console-data and
# hershey-fonts-data fonts, so the program reads no font file at run time.
set(SONOVIA_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "console-data font directory")
set(SONOVIA_HERSHEY_FONTS /usr/share/hershey-fonts CACHE PATH "hershey-fonts-data directory")

set(fontgen ${CMAKE_SOURCE_DIR}/tools/fontgen)
add_executable(psf2cpp ${fontgen}/psf2cpp.cpp)
add_executable(cp437_8x8 ${fontgen}/cp437_8x8.cpp)
add_executable(hershey2cpp ${fontgen}/hershey2cpp.cpp)

function(sonovia_psf_table font name height out)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -dc \"$0\" > \"$1\"" ${SONOVIA_CONSOLE_FONTS}/${font}.psf.gz ${out}.psf
    COMMAND psf2cpp ${out}.psf ${name} ${height} ${out}
    DEPENDS psf2cpp ${SONOVIA_CONSOLE_FONTS}/${font}.psf.gz
    VERBATIM)
endfunction()

set(gen ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${gen})
sonovia_psf_table(default8x16 kGlyphs8x16 16 ${gen}/font8x16.cpp)

# The 8 x 8 font in code page 437, pieced together from four console fonts
# (see tools/fontgen/cp437_8x8.cpp for which position comes from which).
set(cp437_sources cp850-8x8 iso07.f08 default8x16 default8x9)
set(cp437_unpacked)
set(cp437_commands)
foreach(font ${cp437_sources})
  list(APPEND cp437_unpacked ${gen}/${font}.psf)
  list(APPEND cp437_commands COMMAND sh -c "gzip -dc \"$0\" > \"$1\""
    ${SONOVIA_CONSOLE_FONTS}/${font}.psf.gz ${gen}/${font}.psf)
endforeach()
list(TRANSFORM cp437_sources PREPEND ${SONOVIA_CONSOLE_FONTS}/ OUTPUT_VARIABLE cp437_deps)
list(TRANSFORM cp437_deps APPEND .psf.gz)
add_custom_command(OUTPUT ${gen}/font8x8.cpp
  ${cp437_commands}
  COMMAND cp437_8x8 ${gen}/font8x8.cpp ${cp437_unpacked}
  DEPENDS cp437_8x8 ${cp437_deps}
  VERBATIM)

add_custom_command(OUTPUT ${gen}/stroke_font.cpp
  COMMAND hershey2cpp ${SONOVIA_HERSHEY_FONTS}/rowmans.jhf ${gen}/stroke_font.cpp
  DEPENDS hershey2cpp ${SONOVIA_HERSHEY_FONTS}/rowmans.jhf
  VERBATIM)

add_library(sonovia_fonts STATIC ${gen}/font8x16.cpp ${gen}/font8x8.cpp ${gen}/stroke_font.cpp)
target_include_directories(sonovia_fonts PRIVATE ${CMAKE_SOURCE_DIR}/src)
