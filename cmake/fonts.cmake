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

# The 8 x 8 font in code page 437: the first eight rows of the IBM PC BIOS
# design's 8 x 9 console font, checked by tools/fontgen/cp437_8x8.cpp.
add_custom_command(OUTPUT ${gen}/font8x8.cpp
  COMMAND sh -c "gzip -dc \"$0\" > \"$1\"" ${SONOVIA_CONSOLE_FONTS}/default8x9.psf.gz ${gen}/default8x9.psf
  COMMAND cp437_8x8 ${gen}/default8x9.psf ${gen}/font8x8.cpp
  DEPENDS cp437_8x8 ${SONOVIA_CONSOLE_FONTS}/default8x9.psf.gz
  VERBATIM)

add_custom_command(OUTPUT ${gen}/stroke_font.cpp
  COMMAND hershey2cpp ${SONOVIA_HERSHEY_FONTS}/rowmans.jhf ${gen}/stroke_font.cpp
  DEPENDS hershey2cpp ${SONOVIA_HERSHEY_FONTS}/rowmans.jhf
  VERBATIM)

add_library(sonovia_fonts STATIC ${gen}/font8x16.cpp ${gen}/font8x8.cpp ${gen}/stroke_font.cpp)
target_include_directories(sonovia_fonts PRIVATE ${CMAKE_SOURCE_DIR}/src)
