# Installation: libraries, headers, Fortran include units, pkg-config file
# and the CMake package fyr with the imported target fyr::fyr.
#
# Everything is installed relative to the prefix, so one build installs
# correctly under any `cmake --install <build> --prefix <p>`:
#
#   <libdir>/libfyr_quor.so.0.1.0, .so.0 (SONAME), .so (for the linker)
#   <libdir>/libfyrenv.so.0.1.0,   .so.0,          .so
#   <includedir>/fyr/   fyr.h, FYR_PAR, FYR_CMN, FYR_INTERFACES, fyr.f90 and
#                       (with a Fortran compiler) fyr.mod; fyrenv/ the
#                       services' headers
#   <mandir>/man3/      fyr.3, fyrenv_kel.3 ... and a page per function of
#                       each installed header; fyr_fortran.3
#                       (cmake/manpages.cmake)
#   <docdir>/           LICENSE, README.md, CHANGELOG.md, doc/*.md, bench/README.md
#   <libdir>/pkgconfig/fyr.pc
#   <libdir>/cmake/fyr/ fyrConfig.cmake, fyrConfigVersion.cmake, fyrTargets*.cmake
#
# Programs are installed by their own folders (tools/CMakeLists.txt installs
# fyrhead, fyrtab and fyrdiff into <bindir>); they are linked to the static
# archives of the library and its services, which are not installed, and
# load neither shared library.

include(CMakePackageConfigHelpers)

set(FYR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/fyr)
set(FYR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/fyr)
set(FYR_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The public headers are the include/ folders of fyr/ and services/, copied
# as they stand: fyr.h, FYR_PAR and FYR_CMN at the top, the services'
# headers under fyrenv/ so that none of them can stand in front of another
# project's header of the same name. Internal headers stay behind.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/fyr/include/ ${PROJECT_SOURCE_DIR}/services/include/
        DESTINATION ${FYR_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_BINARY_DIR}/fyr/include/fyr_version.h DESTINATION ${FYR_INSTALL_INCLUDEDIR})
# fyr.mod, the Fortran module compiled from fyr.f90, beside its source.
if(FYR_HAVE_FORTRAN)
  install(FILES ${PROJECT_BINARY_DIR}/fyr/fortran/fyr.mod DESTINATION ${FYR_INSTALL_INCLUDEDIR})
endif()

# Exported as fyr::fyr (the library) and fyr::fyrenv (the services), the
# same names a build that adds this tree as a subdirectory sees.
set_property(TARGET fyr_quor PROPERTY EXPORT_NAME fyr)

install(TARGETS fyr_quor fyrenv EXPORT fyrTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(EXPORT fyrTargets
  NAMESPACE fyr::
  DESTINATION ${FYR_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/fyrConfig.cmake.in
  ${PROJECT_BINARY_DIR}/fyrConfig.cmake
  INSTALL_DESTINATION ${FYR_INSTALL_CMAKEDIR})
# The SONAME is libfyr_quor.so.0: every 0.x release keeps the ABI.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fyrConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fyrConfig.cmake ${PROJECT_BINARY_DIR}/fyrConfigVersion.cmake
  DESTINATION ${FYR_INSTALL_CMAKEDIR})

# fyr.pc names the prefix that the install is given, which is known only
# when it runs (`cmake --install --prefix`): everything else is filled in
# now, and the prefix when the install runs.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    set(FYR_PC_${dir} ${CMAKE_INSTALL_${dir}})
  else()
    set(FYR_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(FYR_PC_PREFIX "@FYR_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/fyr.pc.in ${PROJECT_BINARY_DIR}/fyr.pc.in @ONLY)
install(CODE "
  set(FYR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/fyr.pc.in\" \"${PROJECT_BINARY_DIR}/fyr.pc\" @ONLY)")
install(FILES ${PROJECT_BINARY_DIR}/fyr.pc DESTINATION ${FYR_INSTALL_PKGCONFIGDIR})
# The documentation keeps the source tree's layout (README.md beside doc/
# and bench/README.md), so that the pages' links to each other hold.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/guide.md ${PROJECT_SOURCE_DIR}/doc/tools.md
              ${PROJECT_SOURCE_DIR}/doc/reliability.md ${PROJECT_SOURCE_DIR}/doc/build.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
install(FILES ${PROJECT_SOURCE_DIR}/bench/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/bench)

# With FYR_INSTALL_RPATH (the default), the installed libfyr_quor finds
# libfyrenv beside it without LD_LIBRARY_PATH. Without it the library
# carries no RUNPATH at all, as distributions want.
if(FYR_INSTALL_RPATH)
  set_property(TARGET fyr_quor PROPERTY INSTALL_RPATH "\$ORIGIN")
endif()
