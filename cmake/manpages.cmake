# Section-3 manual pages, made at build time into man3/ of the build tree
# (FYR_MAN3_DIR) by scripts/header_manpages.awk from every installed C
# header: fyr.h gives fyr.3, each header of services/include/fyrenv/ gives
# fyrenv_NAME.3 (kel.h: fyrenv_kel.3), and every function a page of its
# own under the name a program calls it by (fyrOpen.3; kelGetFitsS.3 for
# fyrenv_kelGetFitsS). scripts/fortran_manpage.awk makes fyr_fortran.3,
# every Fortran routine with its arguments, from FYR_INTERFACES.
#
# The services' headers are found by a glob that the build looks at again
# before every build (CONFIGURE_DEPENDS), so that a header added or split
# in two needs no line here; the pages a header gives are the awk's own
# reading of it (its list mode), taken again whenever the header changes.
# A build that takes fyr in as a guest, installing and testing nothing,
# makes none.
if(FYR_INSTALL OR FYR_TESTS)
  find_program(FYR_AWK NAMES awk mawk gawk)
  if(NOT FYR_AWK)
    message(STATUS "fyr: no awk found, so the section-3 manual pages are not made")
  endif()
endif()
if(NOT FYR_AWK)
  return()
endif()

set(FYR_MAN3_DIR ${PROJECT_BINARY_DIR}/man3)
set(FYR_MANPAGE_ROFF ${PROJECT_SOURCE_DIR}/scripts/manpage_roff.awk)
set(FYR_HEADER_MANPAGES ${PROJECT_SOURCE_DIR}/scripts/header_manpages.awk)
set(FYR_FORTRAN_MANPAGE ${PROJECT_SOURCE_DIR}/scripts/fortran_manpage.awk)
set(FYR_INTERFACES ${PROJECT_SOURCE_DIR}/fyr/include/FYR_INTERFACES)
file(GLOB FYR_SERVICE_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/services/include/fyrenv/*.h)
set(FYR_MAN3_PAGES "")

# fyr_header_manpages(HEADER PAGE INCLUDE [awk options]): the rule that
# makes HEADER's pages, PAGE.3 and one per function, added to
# FYR_MAN3_PAGES.
function(fyr_header_manpages header page include)
  set(options -v page=${page} -v include=${include} ${ARGN})
  set(maker -f ${FYR_MANPAGE_ROFF} -f ${FYR_HEADER_MANPAGES})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header} ${FYR_HEADER_MANPAGES})
  execute_process(COMMAND ${FYR_AWK} -v list=1 ${options} ${maker} ${header}
                  OUTPUT_VARIABLE names RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "fyr: ${FYR_HEADER_MANPAGES} could not read ${header}")
  endif()
  string(STRIP "${names}" names)
  string(REPLACE "\n" ";" names "${names}")
  list(TRANSFORM names PREPEND ${FYR_MAN3_DIR}/)
  list(TRANSFORM names APPEND .3)
  add_custom_command(OUTPUT ${names}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FYR_MAN3_DIR}
    COMMAND ${FYR_AWK} -v dir=${FYR_MAN3_DIR} -v version=${PROJECT_VERSION} ${options} ${maker}
            ${header}
    DEPENDS ${FYR_MANPAGE_ROFF} ${FYR_HEADER_MANPAGES} ${header}
    COMMENT "Making the section-3 manual pages of ${include}" VERBATIM)
  set(FYR_MAN3_PAGES ${FYR_MAN3_PAGES} ${names} PARENT_SCOPE)
endfunction()

# The services' headers: their functions are declared under the prefix
# fyrenv_, which their pages' names leave out. Their overview pages point
# to fyr(3), where the conventions shared by all are, and to
# fyrenv_names(3), which explains the prefix.
set(FYR_MAN3_OVERVIEWS fyr)
set(FYR_SERVICE_OVERVIEWS "")
foreach(header IN LISTS FYR_SERVICE_HEADERS)
  get_filename_component(name ${header} NAME_WE)
  set(related "fyr(3)")
  if(NOT name STREQUAL "names")
    string(APPEND related " fyrenv_names(3)")
  endif()
  fyr_header_manpages(${header} fyrenv_${name} fyrenv/${name}.h -v prefix=fyrenv_ -v related=${related})
  list(APPEND FYR_MAN3_OVERVIEWS fyrenv_${name})
  list(APPEND FYR_SERVICE_OVERVIEWS "fyrenv_${name}(3)")
endforeach()

# fyr.h, whose overview leads to the tools' pages and the services' ones.
list(JOIN FYR_SERVICE_OVERVIEWS " " related)
fyr_header_manpages(${PROJECT_SOURCE_DIR}/fyr/include/fyr.h fyr fyr.h
  "-v" "seealso=for the conventions, Threads, Writing, Two writers and Damaged files."
  "-v" "related=fyr_fortran(3) fyrhead(1) fyrtab(1) fyrdiff(1) ${related}")

# The Fortran routines, all on one page: their names differ from the C
# functions' only in case (FLUSHERRORS, flushErrors), which man does not
# tell apart.
set(FYR_FORTRAN_PAGE ${FYR_MAN3_DIR}/fyr_fortran.3)
add_custom_command(OUTPUT ${FYR_FORTRAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FYR_MAN3_DIR}
  COMMAND ${FYR_AWK} -v dir=${FYR_MAN3_DIR} -v page=fyr_fortran -v version=${PROJECT_VERSION}
          -f ${FYR_MANPAGE_ROFF} -f ${FYR_FORTRAN_MANPAGE} ${FYR_INTERFACES}
  DEPENDS ${FYR_MANPAGE_ROFF} ${FYR_FORTRAN_MANPAGE} ${FYR_INTERFACES}
  COMMENT "Making the manual page of the Fortran routines from FYR_INTERFACES" VERBATIM)
list(APPEND FYR_MAN3_PAGES ${FYR_FORTRAN_PAGE})

add_custom_target(fyr_manpages ALL DEPENDS ${FYR_MAN3_PAGES})
# The pages of this configuration, for the test that renders them: pages
# that an earlier configuration made are left out of it.
string(REPLACE ";" "\n" pages "${FYR_MAN3_PAGES}")
file(WRITE ${PROJECT_BINARY_DIR}/man3_pages.txt "${pages}\n")
if(FYR_INSTALL)
  install(FILES ${FYR_MAN3_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
endif()
