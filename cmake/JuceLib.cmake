# Debian's juce-modules-source ships JUCE's CMake package. Its version file checks for the
# exact version, so no version is requested here.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's "+ds" JUCE has no bundled codecs: link the system ones.
pkg_check_modules(JUCE_SYSDEPS REQUIRED IMPORTED_TARGET
  flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib libcurl freetype2 alsa gl)

add_library(juce_lib STATIC)
target_link_libraries(juce_lib
  PRIVATE juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
          juce::juce_gui_basics juce::juce_gui_extra juce::juce_opengl juce::juce_audio_basics
          juce::juce_audio_devices juce::juce_audio_formats juce::juce_audio_processors
          juce::juce_cryptography juce::juce_dsp
  PUBLIC  PkgConfig::JUCE_SYSDEPS)
# JUCE's recommended flags end in -O3 in a release build; passed on, they come after the
# sanitised build's own -O1 and override it, which makes each of the project's files cost about
# 1.6 times the processor time.
if(VX_SANITIZE AND VX_SANITIZE_O1)
  target_link_libraries(juce_lib PRIVATE juce::juce_recommended_config_flags)
else()
  target_link_libraries(juce_lib PUBLIC juce::juce_recommended_config_flags)
endif()
target_compile_definitions(juce_lib
  PUBLIC JUCE_STANDALONE_APPLICATION=1 JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0
         JUCE_WEB_BROWSER=0 JUCE_USE_CURL=1 JUCE_MODAL_LOOPS_PERMITTED=1
         JUCE_USE_FLAC=1 JUCE_USE_OGGVORBIS=1 JUCE_USE_MP3AUDIOFORMAT=0
         JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0 JUCE_PLUGINHOST_LADSPA=0
  INTERFACE $<TARGET_PROPERTY:juce_lib,COMPILE_DEFINITIONS>)
target_include_directories(juce_lib
  PUBLIC ${PROJECT_SOURCE_DIR}/include
  INTERFACE $<TARGET_PROPERTY:juce_lib,INCLUDE_DIRECTORIES>)
# JUCE's own networking code still asks curl for a length by a name curl has deprecated.
target_compile_options(juce_lib PRIVATE -Wno-deprecated-declarations)
set_target_properties(juce_lib PROPERTIES POSITION_INDEPENDENT_CODE ON)

# JUCE on Linux never creates touch input sources, so a window handed a touch event by code
# drops it. The GUI tests inject touches through the window as a touch screen would, so
# juce_gui_basics is compiled from a copy of its unit file in which Linux accepts touch
# sources (X11 itself never reports touches to JUCE); the other changes, below, are the idle
# frame tick, hidden windows that showed when brought to the front, the handling of X events
# read while waiting for the server and menus that a window manager's restacking closed.
set(_juce_gui_dir "${JUCE_MODULES_DIR}/juce_gui_basics")
set(_juce_touch_dir "${CMAKE_BINARY_DIR}/juce_touch")
file(READ "${_juce_gui_dir}/native/juce_linux_Windowing.cpp" _juce_windowing)
string(REPLACE "\r\n" "\n" _juce_windowing "${_juce_windowing}")
set(_juce_no_touch "bool MouseInputSource::SourceList::canUseTouch()\n{\n    return false;\n}")
string(FIND "${_juce_windowing}" "${_juce_no_touch}" _juce_no_touch_at)
if(_juce_no_touch_at EQUAL -1)
  message(FATAL_ERROR "JUCE's Linux windowing code no longer has the expected canUseTouch(); review cmake/JuceLib.cmake")
endif()
string(REPLACE "${_juce_no_touch}"
       "bool MouseInputSource::SourceList::canUseTouch()\n{\n    return true;\n}"
       _juce_windowing "${_juce_windowing}")

# Replaces a text that must be in the copy of JUCE's code held in the variable.
function(vx_patch_juce_source variable from to)
  string(FIND "${${variable}}" "${from}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "JUCE's code (${variable}) no longer has the expected text; review cmake/JuceLib.cmake:\n${from}")
  endif()
  string(REPLACE "${from}" "${to}" _patched "${${variable}}")
  set(${variable} "${_patched}" PARENT_SCOPE)
endfunction()

# Every window also runs a frame tick at the display's rate (100 a second under Xvfb, which
# reports none) whether or not anything is to be painted: most of an idle program's processor
# use. In the copy the tick runs at that rate only while the window has something to paint:
# once its paint has gone out it slows to one tick in 3.1 s, which lets go of the back buffer
# 3 s after the last paint (as before) and then stops, and a repaint brings it back. A meter
# that repaints 25 times a second thus costs one tick a frame rather than four. Neither
# program attaches to the tick itself (VBlankAttachment), which would need a repaint to wake it.
vx_patch_juce_source(_juce_windowing
  "        void repaint (Rectangle<int> area)\n        {\n            regionsNeedingRepaint.add (area * peer.currentScaleFactor);\n        }"
  "        void repaint (Rectangle<int> area)\n        {\n            regionsNeedingRepaint.add (area * peer.currentScaleFactor);\n        }\n\n        bool hasNothingToPaint() const noexcept { return regionsNeedingRepaint.isEmpty(); }\n        bool holdsBackBuffer() const noexcept { return ! image.isNull(); }")
vx_patch_juce_source(_juce_windowing
  "        if (repainter != nullptr)\n            repainter->dispatchDeferredRepaints();\n    }"
  "        if (repainter != nullptr)\n            repainter->dispatchDeferredRepaints();\n\n        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->hasNothingToPaint()))\n        {\n            if (repainter != nullptr && repainter->holdsBackBuffer())\n            {\n                if (vBlankManager.getTimerInterval() != backBufferReleaseTick)\n                    vBlankManager.startTimer (backBufferReleaseTick);\n            }\n            else\n            {\n                vBlankManager.stopTimer();\n            }\n        }\n    }\n\n    static constexpr int backBufferReleaseTick = 3100;")
vx_patch_juce_source(_juce_windowing
  "        if (repainter != nullptr)\n            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n    }"
  "        if (repainter != nullptr)\n            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n\n        if (! vBlankManager.isTimerRunning() || vBlankManager.getTimerInterval() == backBufferReleaseTick)\n            updateVBlankTimer();\n    }")
# Bringing a window to the front with the focus also mapped it on Linux, even while the window
# was hidden: a window with a native title bar does so as it is made (its desktop window is
# made again for the title bar), so a blank window flashed at the screen's corner and the window
# manager framed it there at its first size, then handled the bounds the program gave it before
# showing. A configure notice read in between gave back that first place and size, which the
# window sent again at its first paint (below): it stayed small in the corner. In the copy,
# as on the other platforms, a hidden window stays hidden until it is shown.
vx_patch_juce_source(_juce_windowing
  "    void toFront (bool makeActive) override\n    {\n        if (makeActive)\n        {"
  "    void toFront (bool makeActive) override\n    {\n        if (makeActive && component.isVisible())\n        {")
# A window sent its bounds to the X server again whenever it made its back buffer: the first
# time so that a window manager's default place, read back around the first paint, would not
# stick. It sent the bounds the component held, which a configure notice read meanwhile may have
# set to a place the window only passed (the manager had not yet handled the bounds asked after
# it): the window went back there for good. In the copy the window sends them at its first back
# buffer only, and sends the bounds the program asked for last, moved by any frame the manager
# gave the window since.
vx_patch_juce_source(_juce_windowing
  "        bounds = correctedNewBounds;\n"
  "        bounds = correctedNewBounds;\n        vxAskedBounds = correctedNewBounds;\n        vxFrameWhenAsked = windowBorder;\n")
vx_patch_juce_source(_juce_windowing
  "    bool fullScreen = false, isAlwaysOnTop = false;\n"
  "    bool fullScreen = false, isAlwaysOnTop = false;\n    std::optional<Rectangle<int>> vxAskedBounds;\n    ComponentPeer::OptionalBorderSize vxFrameWhenAsked;\n    bool vxFirstImageMade = false;\n\n    Rectangle<int> vxBoundsAskedLast() const\n    {\n        if (! vxAskedBounds)\n            return ScalingHelpers::scaledScreenPosToUnscaled (component, component.getBoundsInParent());\n\n        const auto then = vxFrameWhenAsked ? *vxFrameWhenAsked : BorderSize<int>();\n        const auto now = windowBorder ? *windowBorder : BorderSize<int>();\n        return vxAskedBounds->translated (now.getLeft() - then.getLeft(), now.getTop() - then.getTop());\n    }\n")
vx_patch_juce_source(_juce_windowing
  "                    if (wasImageNull)\n                    {"
  "                    if (wasImageNull && ! std::exchange (peer.vxFirstImageMade, true))\n                    {")
vx_patch_juce_source(_juce_windowing
  "                        peer.forceSetBounds (ScalingHelpers::scaledScreenPosToUnscaled (peer.component,\n                                                                                        peer.component.getBoundsInParent()),\n                                             peer.isFullScreen());"
  "                        peer.forceSetBounds (peer.vxBoundsAskedLast(), peer.isFullScreen());")
file(WRITE "${_juce_touch_dir}/juce_linux_Windowing.cpp.new" "${_juce_windowing}")

# The X connection is watched by a wait on its socket, which misses the events that a call
# waiting for the server's answer has already read into Xlib's queue: a window destroyed from a
# posted message or a timer (a closed box, menu or progress window) waits for the server, and
# the exposure notices for the windows it uncovered arrive during that wait. They stayed queued
# until the next input happened to come in, and the closed window's picture stayed on the
# screen. In the copy, whoever leaves events queued outside the connection's own handler has
# them handled from the message queue.
file(READ "${_juce_gui_dir}/native/x11/juce_linux_XWindowSystem.cpp" _juce_xwindows)
string(REPLACE "\r\n" "\n" _juce_xwindows "${_juce_xwindows}")
vx_patch_juce_source(_juce_xwindows
  "XWindowSystemUtilities::ScopedXLock::~ScopedXLock()\n{\n    if (auto* xWindow = XWindowSystem::getInstanceWithoutCreating())\n        if (auto* d = xWindow->getDisplay())\n            X11Symbols::getInstance()->xUnlockDisplay (d);\n}"
  "static std::function<void()> vxDispatchQueuedXEvents;\nstatic thread_local bool vxDispatchingXEvents = false;\nstatic std::atomic<bool> vxQueuedXEventsPosted { false };\n\nXWindowSystemUtilities::ScopedXLock::~ScopedXLock()\n{\n    if (auto* xWindow = XWindowSystem::getInstanceWithoutCreating())\n        if (auto* d = xWindow->getDisplay())\n        {\n            if (! vxDispatchingXEvents && X11Symbols::getInstance()->xEventsQueued (d, QueuedAlready) > 0\n                && ! vxQueuedXEventsPosted.exchange (true))\n                MessageManager::callAsync ([]\n                {\n                    vxQueuedXEventsPosted = false;\n\n                    if (vxDispatchQueuedXEvents != nullptr)\n                        vxDispatchQueuedXEvents();\n                });\n\n            X11Symbols::getInstance()->xUnlockDisplay (d);\n        }\n}")
vx_patch_juce_source(_juce_xwindows
  "    LinuxEventLoop::registerFdCallback (X11Symbols::getInstance()->xConnectionNumber (display),\n                                        [this] (int)\n                                        {\n                                            do\n                                            {"
  "    vxDispatchQueuedXEvents = [this]\n                                        {\n                                            const ScopedValueSetter<bool> dispatching (vxDispatchingXEvents, true);\n\n                                            do\n                                            {")
vx_patch_juce_source(_juce_xwindows
  "                                            } while (display != nullptr);\n                                        });\n\n    return true;"
  "                                            } while (display != nullptr);\n                                        };\n\n    LinuxEventLoop::registerFdCallback (X11Symbols::getInstance()->xConnectionNumber (display),\n                                        [] (int)\n                                        {\n                                            if (vxDispatchQueuedXEvents != nullptr)\n                                                vxDispatchQueuedXEvents();\n                                        });\n\n    return true;")
vx_patch_juce_source(_juce_xwindows
  "        LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));\n"
  "        LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));\n        vxDispatchQueuedXEvents = nullptr;\n")
# A window with a native title bar closes the menus that block it at each configure notice, so
# that dragging it by its title bar leaves no menu behind. A window manager also sends one when
# it only raises or focuses the window, as openbox does for the click that opens a menu, which
# then closed as it opened. In the copy only a notice that moved or resized the window closes them.
vx_patch_juce_source(_juce_xwindows
  "void XWindowSystem::handleConfigureNotifyEvent (LinuxComponentPeer* peer, XConfigureEvent& confEvent) const\n{\n    peer->updateWindowBounds();\n    peer->updateBorderSize();\n    peer->handleMovedOrResized();\n\n    // if the native title bar is dragged, need to tell any active menus, etc.\n    if ((peer->getStyleFlags() & ComponentPeer::windowHasTitleBar) != 0)\n        dismissBlockingModals (peer);"
  "void XWindowSystem::handleConfigureNotifyEvent (LinuxComponentPeer* peer, XConfigureEvent& confEvent) const\n{\n    const auto boundsBefore = peer->getBounds();\n    peer->updateWindowBounds();\n    peer->updateBorderSize();\n    peer->handleMovedOrResized();\n\n    // if the native title bar is dragged, need to tell any active menus, etc.\n    if ((peer->getStyleFlags() & ComponentPeer::windowHasTitleBar) != 0 && peer->getBounds() != boundsBefore)\n        dismissBlockingModals (peer);")
# Putting a window behind another restacked the two the wrong way round: XRestackWindows keeps
# the first window of its list where it is and stacks the others under it, and the list began
# with the window that was to go behind. When a box over a modal dialog closed, the modal
# manager brought the dialog to the front and then put the window modal under it (a progress
# window) behind it, which instead sent the dialog under that window, below the window it was
# opened over: the program still waited for the dialog, which no click brought back, since each
# one ran the same steps. In the copy the other window leads the list, as the call means.
vx_patch_juce_source(_juce_xwindows
  "    Window newStack[] = { topLevelA, topLevelB };"
  "    Window newStack[] = { topLevelB, topLevelA };")
file(WRITE "${_juce_touch_dir}/juce_linux_XWindowSystem.cpp.new" "${_juce_xwindows}")
file(READ "${_juce_gui_dir}/juce_gui_basics.cpp" _juce_gui_unit)
# Every include of the unit file points back at the module, apart from the Linux windowing and
# X window system code, which are the copies beside it (a relative name keeps ccache entries
# shared across clones).
string(REPLACE "#include \"" "#include \"${_juce_gui_dir}/" _juce_gui_unit "${_juce_gui_unit}")
string(REPLACE "#include \"${_juce_gui_dir}/native/juce_linux_Windowing.cpp\""
       "#include \"juce_linux_Windowing.cpp\"" _juce_gui_unit "${_juce_gui_unit}")
string(REPLACE "#include \"${_juce_gui_dir}/native/x11/juce_linux_XWindowSystem.cpp\""
       "#include \"juce_linux_XWindowSystem.cpp\"" _juce_gui_unit "${_juce_gui_unit}")
file(WRITE "${_juce_touch_dir}/juce_gui_basics.cpp.new" "${_juce_gui_unit}")
foreach(_f juce_linux_Windowing.cpp juce_linux_XWindowSystem.cpp juce_gui_basics.cpp)
  # Rewritten only when different, so a reconfigure does not rebuild the module.
  file(COPY_FILE "${_juce_touch_dir}/${_f}.new" "${_juce_touch_dir}/${_f}" ONLY_IF_DIFFERENT)
endforeach()
set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES "${_juce_touch_dir}/juce_gui_basics.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${_juce_gui_dir}/juce_gui_basics.cpp" "${_juce_gui_dir}/native/juce_linux_Windowing.cpp"
             "${_juce_gui_dir}/native/x11/juce_linux_XWindowSystem.cpp")

# Pictures come from outside the programs (store downloads, imported cabinet files, backups)
# and are decoded each time they are shown, so a damaged one must give a null image. Debian's
# JUCE decodes PNG and JPEG with the system's libpng and libjpeg, whose error handlers may not
# return, and JUCE's did: its PNG handler set a jump into its own finished frame and returned
# into libpng, its JPEG handler returned into libjpeg, and both went on with broken state (a
# crash, a smashed stack or a division by zero). juce_graphics is compiled from a copy of its
# unit file whose picture loaders are the copies beside it, mended as below. The frames the
# jumps land in, and the ones they pass over, hold nothing that needs destroying: what libpng
# and libjpeg hold is freed by their own destroy calls, as before.
set(_juce_graphics_dir "${JUCE_MODULES_DIR}/juce_graphics")
set(_juce_images_dir "${CMAKE_BINARY_DIR}/juce_images")

# Replaces the text of the copy held in the variable from one text up to the next occurrence of
# another; the text replaced must have the given MD5 sum.
function(vx_replace_juce_source_range variable from until md5 to)
  string(FIND "${${variable}}" "${from}" _start)
  if(NOT _start EQUAL -1)
    string(SUBSTRING "${${variable}}" ${_start} -1 _rest)
    string(FIND "${_rest}" "${until}" _length)
  endif()
  if(_start EQUAL -1 OR _length EQUAL -1)
    message(FATAL_ERROR "JUCE's code (${variable}) no longer has the expected text; review cmake/JuceLib.cmake:\n${from}")
  endif()
  string(SUBSTRING "${_rest}" 0 ${_length} _replaced)
  string(MD5 _sum "${_replaced}")
  if(NOT _sum STREQUAL "${md5}")
    message(FATAL_ERROR "JUCE's code (${variable}) has changed; review cmake/JuceLib.cmake:\n${from}")
  endif()
  string(SUBSTRING "${${variable}}" 0 ${_start} _before)
  string(SUBSTRING "${_rest}" ${_length} -1 _after)
  set(${variable} "${_before}${to}${_after}" PARENT_SCOPE)
endfunction()

# PNG: an error jumps back to where the reader set its jump, and a read that comes short of the
# data libpng asked for is an error rather than bytes left as they were.
file(READ "${_juce_graphics_dir}/image_formats/juce_PNGLoader.cpp" _juce_png)
string(REPLACE "\r\n" "\n" _juce_png "${_juce_png}")
vx_patch_juce_source(_juce_png
  "        static_cast<InputStream*> (png_get_io_ptr (png))->read (data, (int) length);\n"
  "        if (static_cast<InputStream*> (png_get_io_ptr (png))->read (data, (int) length) != (int) length)\n            png_error (png, \"Read Error\");\n")
vx_patch_juce_source(_juce_png
  "    static void JUCE_CDECL errorCallback (png_structp p, png_const_charp)\n    {\n       #ifdef PNG_SETJMP_SUPPORTED\n        setjmp(png_jmpbuf(p));\n       #else\n        longjmp (*(jmp_buf*) p->error_ptr, 1);\n       #endif\n    }"
  "    static void JUCE_CDECL errorCallback (png_structp p, png_const_charp)\n    {\n        longjmp (*(jmp_buf*) png_get_error_ptr (p), 1);\n    }")
# A picture costs what its pixels need. libpng inflates and keeps every text chunk (a thousand
# of up to 8 MB each, so a file of a few megabytes took gigabytes and many seconds), a colour
# profile and the other ancillary chunks, none of which JUCE uses: every one but the
# transparency is passed over unread, and no more than a few could be kept.
vx_patch_juce_source(_juce_png
  "        if (png_structp pngReadStruct = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr))\n        {\n"
  "        if (png_structp pngReadStruct = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr))\n        {\n            png_set_keep_unknown_chunks (pngReadStruct, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);\n            png_set_chunk_cache_max (pngReadStruct, 32);\n\n")
file(WRITE "${_juce_images_dir}/juce_PNGLoader.cpp.new" "${_juce_png}")

# JPEG: each step of a decode runs under a jump that an error, or a warning that the picture's
# data is corrupt (cut short, a bad code, a lost restart marker), takes back to it, and the
# decode then gives a null image in place of a partly filled one. The whole file is in memory,
# so a decoder that asks for more has met the file's end too soon: an error, where JUCE's source
# suspended the decode and it went on with what it had. A skip stays within the file.
file(READ "${_juce_graphics_dir}/image_formats/juce_JPEGLoader.cpp" _juce_jpeg)
string(REPLACE "\r\n" "\n" _juce_jpeg "${_juce_jpeg}")
vx_patch_juce_source(_juce_jpeg
  "    static void jpegSkip (j_decompress_ptr decompStruct, long num)\n    {\n        decompStruct->src->next_input_byte += num;\n\n        num = jmin (num, (long) decompStruct->src->bytes_in_buffer);\n        decompStruct->src->bytes_in_buffer -= (size_t) num;\n    }\n\n    static boolean jpegFill (j_decompress_ptr)\n    {\n        return 0;\n    }\n"
  [=[
    static void jpegSkip (j_decompress_ptr decompStruct, long num)
    {
        num = jlimit (0L, (long) decompStruct->src->bytes_in_buffer, num);
        decompStruct->src->next_input_byte += num;
        decompStruct->src->bytes_in_buffer -= (size_t) num;
    }

    static boolean jpegFill (j_decompress_ptr decompStruct)
    {
        ERREXIT (decompStruct, JERR_INPUT_EOF);
        return 0;
    }

    struct VxJpegErrorManager  : public jpeg_error_mgr
    {
        jmp_buf jump;
    };

    static void vxJumpBack (j_common_ptr p)
    {
        longjmp (static_cast<VxJpegErrorManager*> (p->err)->jump, 1);
    }

    static void vxJumpBackFromCorruptData (j_common_ptr p, int level)
    {
        const auto code = p->err->msg_code;

        if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE
                            || code == JWRN_MUST_RESYNC || code == JWRN_JPEG_EOF))
            vxJumpBack (p);
    }

    /** A picture of more scans is refused. A progressive (or any multi-scan) picture is
        decoded whole, scan after scan, before its first line is given out, and a scan may come
        again any number of times, each a pass over every block of its colour: a file of 1.8 MB
        took most of a minute. No encoder writes more than a few dozen (libjpeg's own
        progression writes ten for a colour picture); image tools refuse such a file as one of
        "too many scans". */
    static constexpr int vxMaxScans = 100;

    static void vxRefuseEndlessScans (j_common_ptr p)
    {
        if (p->is_decompressor && ((j_decompress_ptr) p)->input_scan_number > vxMaxScans)
            vxJumpBack (p);
    }

    /** Runs one step of a decode; false when libjpeg jumped out of it. */
    template <typename Step>
    static bool vxDecodeStep (jpeg_decompress_struct& decompStruct, Step&& step) noexcept
    {
        if (setjmp (static_cast<VxJpegErrorManager*> (decompStruct.err)->jump) != 0)
            return false;

        step();
        return true;
    }
]=])
vx_replace_juce_source_range(_juce_jpeg
  "Image JPEGImageFormat::decodeImage (InputStream& in)\n{" "bool JPEGImageFormat::writeImageToStream"
  3cbe190b686b8da4dd42690373f0fbfd
  [=[Image JPEGImageFormat::decodeImage (InputStream& in)
{
   #if JUCE_USING_COREIMAGE_LOADER
    return juce_loadWithCoreImage (in);
   #else
    using namespace jpeglibNamespace;
    using namespace JPEGHelpers;

    MemoryOutputStream mb;
    mb << in;

    if (mb.getDataSize() <= 16)
        return {};

    jpeg_decompress_struct jpegDecompStruct;
    zerostruct (jpegDecompStruct);

    VxJpegErrorManager jerr;
    setupSilentErrorHandler (jerr);
    jerr.error_exit = vxJumpBack;
    jerr.emit_message = vxJumpBackFromCorruptData;
    jpegDecompStruct.err = &jerr;

    jpeg_progress_mgr progress;
    zerostruct (progress);
    progress.progress_monitor = vxRefuseEndlessScans;

    JSAMPARRAY buffer = nullptr;

    const bool started = vxDecodeStep (jpegDecompStruct, [&]
    {
        jpeg_create_decompress (&jpegDecompStruct);
        jpegDecompStruct.progress = &progress;

        jpegDecompStruct.src = (jpeg_source_mgr*)(jpegDecompStruct.mem->alloc_small)
            ((j_common_ptr)(&jpegDecompStruct), JPOOL_PERMANENT, sizeof (jpeg_source_mgr));

        jpegDecompStruct.src->init_source       = dummyCallback1;
        jpegDecompStruct.src->fill_input_buffer = jpegFill;
        jpegDecompStruct.src->skip_input_data   = jpegSkip;
        jpegDecompStruct.src->resync_to_restart = jpeg_resync_to_restart;
        jpegDecompStruct.src->term_source       = dummyCallback1;

        jpegDecompStruct.src->next_input_byte   = static_cast<const unsigned char*> (mb.getData());
        jpegDecompStruct.src->bytes_in_buffer   = mb.getDataSize();

        jpeg_read_header (&jpegDecompStruct, TRUE);
        jpeg_calc_output_dimensions (&jpegDecompStruct);
        jpegDecompStruct.out_color_space = JCS_RGB;

        buffer = (*jpegDecompStruct.mem->alloc_sarray) ((j_common_ptr) &jpegDecompStruct, JPOOL_IMAGE,
                                                        jpegDecompStruct.output_width * 3, 1);
        jpeg_start_decompress (&jpegDecompStruct);
    });

    Image image;

    if (started)
    {
        const int width  = (int) jpegDecompStruct.output_width;
        const int height = (int) jpegDecompStruct.output_height;

        image = Image (Image::RGB, width, height, false);
        image.getProperties()->set ("originalImageHadAlpha", false);
        const bool hasAlphaChan = image.hasAlphaChannel(); // (the native image creator may not give back what we expect)

        bool complete = false;

        {
            const Image::BitmapData destData (image, Image::BitmapData::writeOnly);

            complete = vxDecodeStep (jpegDecompStruct, [&]
            {
                for (int y = 0; y < height; ++y)
                {
                    jpeg_read_scanlines (&jpegDecompStruct, buffer, 1);

                    const uint8* src = *buffer;
                    uint8* dest = destData.getLinePointer (y);

                    if (hasAlphaChan)
                    {
                        for (int i = width; --i >= 0;)
                        {
                            ((PixelARGB*) dest)->setARGB (0xff, src[0], src[1], src[2]);
                            ((PixelARGB*) dest)->premultiply();
                            dest += destData.pixelStride;
                            src += 3;
                        }
                    }
                    else
                    {
                        for (int i = width; --i >= 0;)
                        {
                            ((PixelRGB*) dest)->setARGB (0xff, src[0], src[1], src[2]);
                            dest += destData.pixelStride;
                            src += 3;
                        }
                    }
                }

                jpeg_finish_decompress (&jpegDecompStruct);
            });
        }

        if (complete)
            in.setPosition (((char*) jpegDecompStruct.src->next_input_byte) - (char*) mb.getData());
        else
            image = {};
    }

    jpeg_destroy_decompress (&jpegDecompStruct);
    return image;
   #endif
}

]=])
file(WRITE "${_juce_images_dir}/juce_JPEGLoader.cpp.new" "${_juce_jpeg}")

# GIF (JUCE's own decoder): a frame larger than the picture's screen, or empty, an LZW code size
# past a byte, codes that name each other in a loop, a colour past the palette and data that
# ends before the frame is full each give a null image, where they wrote past the decoder's
# tables or the picture, ran without end, or gave a partly filled picture. A data block that
# cannot be read ends the data.
file(READ "${_juce_graphics_dir}/image_formats/juce_GIFLoader.cpp" _juce_gif)
string(REPLACE "\r\n" "\n" _juce_gif "${_juce_gif}")
vx_patch_juce_source(_juce_gif
  "                imageWidth  = (int) ByteOrder::littleEndianShort (buf + 4);\n                imageHeight = (int) ByteOrder::littleEndianShort (buf + 6);\n"
  "                const auto screenWidth = imageWidth, screenHeight = imageHeight;\n                imageWidth  = (int) ByteOrder::littleEndianShort (buf + 4);\n                imageHeight = (int) ByteOrder::littleEndianShort (buf + 6);\n\n                if (imageWidth <= 0 || imageHeight <= 0 || imageWidth > screenWidth || imageHeight > screenHeight)\n                    break;\n")
vx_patch_juce_source(_juce_gif
  "                readImage ((buf[8] & 0x40) != 0, transparent);\n"
  "                if (! readImage ((buf[8] & 0x40) != 0, transparent))\n                    image = {};\n")
vx_patch_juce_source(_juce_gif
  "          currentBit (0), lastBit (0), lastByteIndex (0),"
  "          currentBit (0), lastBit (0), lastByteIndex (2),")
vx_patch_juce_source(_juce_gif
  "            while (code >= clearCode)\n            {\n                *sp++ = table[1][code];"
  "            while (code >= clearCode)\n            {\n                if (sp >= stack + numElementsInArray (stack) - 2)\n                    return -2;\n\n                *sp++ = table[1][code];")
vx_patch_juce_source(_juce_gif
  "            const int n = readDataBlock (buffer + 2);\n"
  "            const int n = jmax (0, readDataBlock (buffer + 2));\n")
vx_patch_juce_source(_juce_gif
  "        initialise (c);\n"
  "        if (c > 8)\n            return false;\n\n        initialise (c);\n")
vx_patch_juce_source(_juce_gif
  "            if (index < 0)\n                break;\n"
  "            if (index < 0 || index > 255)\n                return false;\n")
file(WRITE "${_juce_images_dir}/juce_GIFLoader.cpp.new" "${_juce_gif}")

file(READ "${_juce_graphics_dir}/juce_graphics.cpp" _juce_graphics_unit)
string(REPLACE "#include \"" "#include \"${_juce_graphics_dir}/" _juce_graphics_unit "${_juce_graphics_unit}")
foreach(_loader juce_PNGLoader.cpp juce_JPEGLoader.cpp juce_GIFLoader.cpp)
  vx_patch_juce_source(_juce_graphics_unit
    "#include \"${_juce_graphics_dir}/image_formats/${_loader}\"" "#include \"${_loader}\"")
endforeach()
file(WRITE "${_juce_images_dir}/juce_graphics.cpp.new" "${_juce_graphics_unit}")
foreach(_f juce_PNGLoader.cpp juce_JPEGLoader.cpp juce_GIFLoader.cpp juce_graphics.cpp)
  file(COPY_FILE "${_juce_images_dir}/${_f}.new" "${_juce_images_dir}/${_f}" ONLY_IF_DIFFERENT)
endforeach()
set_property(TARGET juce_graphics PROPERTY INTERFACE_SOURCES "${_juce_images_dir}/juce_graphics.cpp")
# The picture decoders are ours now and read what comes from outside: the fuzz build compiles
# the unit that holds them with the fuzzer's instrumentation and sanitizers (fuzz_pictures),
# where the rest of JUCE is compiled as in every other build.
if(VX_BUILD_FUZZERS)
  set_source_files_properties("${_juce_images_dir}/juce_graphics.cpp" PROPERTIES
                              COMPILE_OPTIONS "-g;-fsanitize=fuzzer-no-link,address,undefined")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${_juce_graphics_dir}/juce_graphics.cpp" "${_juce_graphics_dir}/image_formats/juce_PNGLoader.cpp"
             "${_juce_graphics_dir}/image_formats/juce_JPEGLoader.cpp" "${_juce_graphics_dir}/image_formats/juce_GIFLoader.cpp")
