# GoogleTest for the tests and the fuzz replays: the system's library, or,
# with MISTREL_GTEST_SOURCE_DIR, built here from its sources, so that it
# uses the same C++ library as the code it tests (the system's is built
# against libstdc++; the libcxx preset builds it against libc++). The
# targets are made once, for every directory; the GoogleTest module is
# included by each directory that adds tests.
if(NOT TARGET GTest::gtest)
  if(MISTREL_GTEST_SOURCE_DIR)
    # Only gtest and gtest_main are built, as the tests link them; both come
    # with the GTest:: names that find_package gives.
    add_subdirectory("${MISTREL_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED GLOBAL)
  endif()
endif()
include(GoogleTest)
