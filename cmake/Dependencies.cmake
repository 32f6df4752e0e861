# Libraries from the system: zlib, LZ4 and the Android log.
find_package(ZLIB REQUIRED)

find_path(LZ4_INCLUDE_DIR lz4.h REQUIRED)
find_library(LZ4_LIBRARY lz4 REQUIRED)
add_library(mistrel::lz4 UNKNOWN IMPORTED)
set_target_properties(mistrel::lz4 PROPERTIES
  IMPORTED_LOCATION "${LZ4_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LZ4_INCLUDE_DIR}")

# Debian's android-liblog-dev: the Android logging API built for Linux.
find_path(ANDROID_LOG_INCLUDE_DIR android/log.h PATH_SUFFIXES android REQUIRED)
find_library(ANDROID_LOG_LIBRARY log PATH_SUFFIXES android REQUIRED)
add_library(mistrel::log UNKNOWN IMPORTED)
set_target_properties(mistrel::log PROPERTIES
  IMPORTED_LOCATION "${ANDROID_LOG_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${ANDROID_LOG_INCLUDE_DIR}")

find_package(Threads REQUIRED)

set(MISTREL_SYSTEM_LIBS ZLIB::ZLIB mistrel::lz4 mistrel::log Threads::Threads)

# The JDK: jni.h for the entry points (its headers serve every Linux target),
# and java/javac for the tests and the sample session on the build machine.
find_package(Java COMPONENTS Runtime Development)
if(Java_JAVAC_EXECUTABLE)
  get_filename_component(MISTREL_JDK "${Java_JAVAC_EXECUTABLE}" REALPATH)
  get_filename_component(MISTREL_JDK "${MISTREL_JDK}" DIRECTORY)
  get_filename_component(MISTREL_JDK "${MISTREL_JDK}" DIRECTORY)
  set(JAVA_HOME "${MISTREL_JDK}")
endif()
find_package(JNI REQUIRED)
add_library(mistrel::jni INTERFACE IMPORTED)
set_target_properties(mistrel::jni PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${JNI_INCLUDE_DIRS}")
