# The system libraries the project links against (installed by scripts/bootstrap).

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
if(EMBER_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
# XML property lists and the legacy key-value file.
if(NOT TARGET PkgConfig::TINYXML2)
  pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
endif()
# Entries of zip archives (the file service's archive reader).
if(NOT TARGET PkgConfig::MINIZIP)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
endif()
# Image decoders (PNG, JPEG through the libjpeg API, TIFF, WebP).
if(NOT TARGET PkgConfig::LIBPNG)
  pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
endif()
if(NOT TARGET PkgConfig::LIBJPEG)
  pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
endif()
if(NOT TARGET PkgConfig::LIBTIFF)
  pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
endif()
if(NOT TARGET PkgConfig::LIBWEBP)
  pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET libwebp)
endif()
# System-font text: glyphs from FreeType, faces found through a private
# fontconfig configuration.
if(NOT TARGET PkgConfig::FREETYPE)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
endif()
if(NOT TARGET PkgConfig::FONTCONFIG)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
endif()
# Material ids of the renderer (XXH32).
if(NOT TARGET PkgConfig::XXHASH)
  pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
endif()

# Sound: OpenAL Soft plays effects and streamed music; libsndfile reads
# WAV and MP3 (and writes the test fixtures).
if(NOT TARGET PkgConfig::OPENAL)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
endif()
if(NOT TARGET PkgConfig::SNDFILE)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
endif()

# HTTP for the host layer (libcurl over OpenSSL); the tests' TLS server and
# its certificates use OpenSSL directly.
if(NOT TARGET PkgConfig::LIBCURL)
  pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
endif()
if(EMBER_BUILD_TESTS AND NOT TARGET PkgConfig::OPENSSL)
  pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
endif()

# The window backend of the host layer.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# Only to ask whether the X server that DISPLAY names is there.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# The resource bundle's generator: drawing with cairo, text with Pango through a
# private fontconfig setup, sounds written with libsndfile.
if(NOT TARGET PkgConfig::PANGOCAIRO)
  pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET cairo pangocairo pangoft2 fontconfig)
endif()
