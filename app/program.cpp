// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.hpp"

#include "app/app_state.hpp"
#include "app/dispatcher.hpp"
#include "app/main_loop.hpp"
#include "app/start_up.hpp"
#include "platform/directory_search.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/printer.hpp"
#include "platform/terminal/terminal_session.hpp"
#include "platform/terminal/terminal_speaker.hpp"
#include "platform/text_console.hpp"
#include "platform/video/framebuffer.hpp"
#include "platform/video/terminal_frame_presenter.hpp"
#include "platform/video/video_environment.hpp"
#include "resource/bitmap_list.hpp"
#include "resource/error_log.hpp"
#include "ui/error_reporter.hpp"
#include "ui/mouse_interface.hpp"
#include "ui/text_screen.hpp"
#include "ui/too_small_notice.hpp"
#include "viewer/animation_player.hpp"
#include "viewer/image_viewer.hpp"

#include <cstdlib>
#include <memory>
#include <new>

namespace pixva {

namespace {

/// Every object of one run, constructed in the program's order and destroyed in reverse.
struct Program {
    explicit Program(TerminalSession& session)
        : console(session.device(), session.timer(), session.speaker()),
          errors(console,
                 [&session](int status) {
                     session.restore();
                     std::exit(status);
                 }),
          bitmaps(search), screen(console, errors, search, clock), framebuffer(readVideoConfig()),
          presenter(TerminalFramePresenter::forTerminal(session.device(), session.description())),
          viewer(framebuffer, console, presenter), player(framebuffer, console, presenter, clock),
          printer(makeConfiguredPrinter()), mouse(console),
          dispatcher(state, screen, bitmaps, viewer, player, *printer),
          loop(state, console, mouse, dispatcher, clock),
          run(state, screen, mouse, dispatcher, loop) {
        session.device().setTooSmallNotice(tooSmallNotice);
        // Alt+X ends the program also where it cannot be seen, as it would on the main screen.
        session.device().setQuitHandler([&session] {
            session.restore();
            std::exit(0);
        });
        deleteErrorLog();
    }

    TextConsole console;
    ErrorReporter errors;
    DirectorySearch search;
    SteadyClock clock;
    BitmapList bitmaps;
    AppState state;
    TextScreen screen;
    Framebuffer framebuffer;
    TerminalFramePresenter presenter;
    ImageViewer viewer;
    AnimationPlayer player;
    std::unique_ptr<Printer> printer;
    MouseInterface mouse;
    Dispatcher dispatcher;
    MainLoop loop;
    InteractiveRun run;
};

} // namespace

int runProgram(int argc, char** argv) {
    // An oversize write fails like a full disk: message, old file kept, terminal given back.
    ignoreFileSizeSignal();
    return runInTerminal([&](TerminalSession& session) {
        // The name table and the screen buffers are large; they live on the heap.
        auto program = std::make_unique<Program>(session);
        try {
            program->run.run(argc, argv);
        } catch (const std::bad_alloc&) {
            // What a command could not allocate is gone with the unwinding; enough is left to
            // say so, and the terminal is given back on the way out.
            program->errors.fatalError(ErrorReporter::kOutOfMemory, "Arbeitsspeicher");
        }
        return 0;
    });
}

} // namespace pixva
