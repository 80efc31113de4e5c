# The Debian package: `cpack -G DEB` in the build folder writes tessan_VERSION_ARCH.deb
# with everything `cmake --install` puts under /usr. Its dependencies on shared libraries
# (Ceres, cairo, yaml-cpp, the C++ runtime) are read from the binaries by dpkg-shlibdeps;
# the Python module adds the interpreter it was built for and numpy, which it imports.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "specular reflectivity of thin films for neutrons and X-rays")
set(CPACK_PACKAGE_DESCRIPTION
  "Tessan computes the specular reflectivity of thin-film stacks probed by neutrons or
X-rays: characteristic matrices with interfacial roughness, absorbing media, polarised
neutrons, the Parratt recursion and Gaussian resolution smearing. It comes as a
plug-in module with the tessan-host command line, which computes, plots and fits
reflectivity curves, and the Python module tessan.")
set(TESSAN_PACKAGE_MAINTAINER "Tessan developers <tessan@localhost>" CACHE STRING
  "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TESSAN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build's debugging information stays out of the package.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(TARGET _tessan)
  # An extension module loads only into the minor version of Python it was built for.
  get_directory_property(python_major DIRECTORY python DEFINITION Python3_VERSION_MAJOR)
  get_directory_property(python_minor DIRECTORY python DEFINITION Python3_VERSION_MINOR)
  math(EXPR python_next_minor "${python_minor} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "python3 (>= ${python_major}.${python_minor}), python3 (<< ${python_major}.${python_next_minor}), python3-numpy")
  # What the examples of the Python guide use besides the module.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-scipy, python3-matplotlib, python3-emcee")
endif()

include(CPack)
