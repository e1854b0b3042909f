#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks
# need; `setup.sh fuzz` also what the fuzz build needs (scripts/fuzz.sh).
# Idempotent and non-interactive; only Debian's own packages.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config python3 clang-format
    mold                                      # the linker: a sanitizer build links in a fraction of the time
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libpcre2-dev                              # the regular-expression engine
    zlib1g-dev liblzma-dev                    # the byte-array and movie compression coders
    libgc-dev libmimalloc-dev liblua5.4-dev   # reference libraries the benchmarks compare with
    rapidjson-dev libicu-dev libxml2-dev
    libfmt-dev libdouble-conversion-dev       # peers of the player's format engine and number texts
    libglib2.0-dev                            # GHashTable, beside which bench/legacy measures member lookup
    libexpat1-dev                             # the XML reader bench/xml measures the flat tokenizers beside
    libssl-dev                                # the network layer's cryptography (SHA-256) and the TLS stream socket (platform/ios/services)
    libcurl4-openssl-dev                      # the URL stream provider's HTTP transfers (net/access/url)
    libidn-dev                                # the IDNA 2003 reference the host-name conversion's tests compare with (net/access/security)
    libusrsctp-dev                            # the ordered reliable messages bench/net sends over UDP beside a peer-to-peer flow
    openssl                                   # the certificate authorities of the URL and stream-socket tests, the URL tests' TLS server
    tinyproxy                                 # the CONNECT proxy the media-server transports' tests and the main program's proxy run go through (net/mediaserver/transport)
    libmsgpack-dev                            # the serialiser bench/builtins measures object encoding 3 beside
    libsigc++-2.0-dev libuv1-dev              # signals and timers bench/player and bench/events measure dispatch and timers beside
    libgoogle-perftools-dev                   # the CPU profiler bench/vm and bench/telemetry measure the samplers beside
    liburiparser-dev                          # the URL parser bench/player decodes URL-encoded variables beside
    fonts-dejavu-core fonts-liberation2       # whole fonts the font engine's tests and bench/fonts read, the movie tool's glyphs
    libfontconfig-dev                         # the host's installed fonts, which the font engine's platform fonts read
    libfreetype-dev                           # the font engine's reference in its tests and bench/fonts, never linked into it; the movie tool's outline reader; bench/text's glyph-coverage peer
    python3-fonttools                         # remakes the font engine's test fonts (text/fonts/tests/fixtures)
    fonts-freefont-otf                        # whole CFF fonts the glyph scaler's tests and bench/fonts draw
    libpango1.0-dev                           # the text layout bench/text lays out wrapped text beside
    unicode-data                              # the character database tools/unicode takes the font engine's tables from, and the boundary and bidi conformance files its tests read
    libfribidi-dev                            # the bidi levels bench/fonts measures paragraph analysis beside (with ICU's break iterators)
    libjpeg62-turbo-dev                       # the JPEG decoder the codecs' front end drives and BitmapData's JPEG encoder; bench/bitmap compresses beside it
    libgif-dev libspng-dev                    # the codecs' references in their tests and bench/bitmap (with libpng), never linked into them
    libpixman-1-dev libcairo2-dev             # 16.16 and float matrices bench/display measures the geometry beside; the raster's reference rasteriser and blend modes in its tests, bench/software paints frames beside, bench/gpu flattens curved paths beside, and bench/gpu converts and scales texture rows beside, bench/bitmap copies and fills beside, bench/render composites cached surfaces beside
    libsdl2-dev                               # the Linux host's window (platform/linux)
    libpng-dev                                # the host's PNG screenshots of the stage
    libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri  # the host's GL layer: EGL contexts of GL ES 1, 2 and 3 through the system's software driver (platform/ios/gl)
    xvfb xauth                                # a virtual display for the on-screen test (xvfb-run)
    glslang-tools                             # glslangValidator, which checks every GLSL source the KGAL translation writes in its tests
    iproute2 util-linux                       # ip and unshare: the network test's own namespace and links (platform/linux); ss: a listener's backlog (platform/ios/services)
    libxtst-dev                               # the X server's test extension, whose pointer events click the game through in the on-screen test
    libc6-dev                                 # glibc's pthread mutex and condition, beside which bench/workers measures the message channel
    libsecret-1-dev                           # the Secret Service client the encrypted local store keeps its items with (platform/ios)
    libsqlite3-dev                            # the SQL API's database engine (platform/api/sql), which bench/sharedobjects also commits a save beside
    sqlite3                                   # the engine's own program, which the SQL end-to-end test reads an encrypted file and its clear copy with
    nlohmann-json3-dev                        # the JSON library bench/save writes a game save beside
    libstb-dev                                # stb_rect_pack, beside which bench/gpu packs glyph rectangles into atlas pages
    libglu1-mesa-dev                          # the GLU tessellator bench/gpu sweeps and triangulates shape fills beside
    libyuv-dev                                # I420ToNV12, beside which bench/gpu copies YUV frames into video texture sets
    libmad0-dev                               # the MP3 decoder whose frame-header walk bench/movie measures the MP3 stream converter beside
    libopencv-imgproc-dev                     # cv::transform and cv::remap, beside which bench/bitmap measures the colour matrix and displacement map filters
    libglm-dev                                # the 4x4 matrices bench/display measures the 3D transforms' append, invert and decompose beside
    libharfbuzz-dev                           # the font engine's shaping reference in its tests and bench/fonts' peer, never linked into it
    libspeex-dev                              # Speex sounds' decoder (media/sound), the microphone's encoder (media/capture)
    libspeexdsp-dev                           # the jitter buffer pacing streamed voice (media/sound), the microphone's denoiser (media/capture)
    libsndfile1-dev libmp3lame-dev            # the G.711 reference and the MP3 encoder of media/sound's tests
    libmpg123-dev                             # the MP3 decoder bench/sound measures the sound decoders beside
    libsamplerate0-dev libfftw3-dev           # the resampler and the FFT bench/sound measures loadPCM and computeSpectrum beside
    fonts-noto-core                           # the Arabic, Devanagari, Bengali and Thai fonts the shaping reference test and bench/fonts shape
    libjxr-tools                              # the JPEG XR encoder and decoder programs the codec's tests and fuzz seeds are made and checked with, run as programs, never linked
    libjxr-dev                                # the JPEG XR decoder bench/jpegxr measures the codec beside, linked into the benchmark only
    ffmpeg                                    # the CLI that writes the Sorenson H.263 fixtures (media/video/h263/tests/fixtures/make-fixtures.sh), run as a program
    libsquish-dev                             # the S3TC reference decoder and encoder of the 3D core's tests and bench/render3d, never linked into the core
    coturn                                    # the TURN relay on 127.0.0.1 the peer-to-peer relay client is tested against (net/p2p/group), run as a program
    libavcodec-dev libavutil-dev              # the Sorenson H.263 and VP6 decoders' oracle in their tests and bench/video's peer, never linked into the codecs; the host's media decoder stand-in (platform/linux/decoder) decodes AVC and AAC with it
    libavformat-dev                           # the stand-in device media player (platform/linux/decoder/HostVideoPlayer) opens files, local http and playlists with it for stage video and video textures
    libswscale-dev                            # bench/stream's peer converting stream pictures from YUV to RGB
    libswresample-dev                         # the host's media decoder stand-in (platform/linux/decoder) resamples AAC sound to the rate the stream's sound output reads
    imagemagick                               # -auto-orient, the reference the picture orientation of media/library is checked against, run as a program
)
if [[ "${1:-}" == fuzz ]]; then
    PACKAGES+=(clang libclang-rt-14-dev)   # the compiler and its libFuzzer runtime
fi

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
