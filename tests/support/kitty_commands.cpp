// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/kitty_commands.hpp"

#include "tests/support/kitty_image.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>

namespace pixva::test {

// Splits terminal output into its kitty graphics commands and unpacks what they carry.
// kittyCommands cuts out each escape sequence, sorts its control keys into a map and joins chunked
// payloads, so one entry stands for a whole transmission. Its payload is still base64: fromBase64
// and inflated undo the packing step by step, while transmittedImage rebuilds a single command and
// leaves the decoding to decodeKittyImage.
std::vector<KittyCommand> kittyCommands(const std::string& out) {
    std::vector<KittyCommand> commands;
    for (std::size_t at = out.find("\033_G"); at != std::string::npos;
         at = out.find("\033_G", at + 1)) {
        const std::size_t end = out.find("\033\\", at);
        const std::string body = out.substr(at + 3, end - at - 3);
        const std::size_t semicolon = body.find(';');
        const std::string control = body.substr(0, semicolon);
        KittyCommand command;
        for (std::size_t from = 0; from <= control.size();) {
            const std::size_t comma = std::min(control.find(',', from), control.size());
            const std::string pair = control.substr(from, comma - from);
            const std::size_t equals = pair.find('=');
            command.keys[pair.substr(0, equals)] = pair.substr(equals + 1);
            // The last pair ends at control.size(), so this steps past the end and stops the loop.
            from = comma + 1;
        }
        if (semicolon != std::string::npos)
            command.payload = body.substr(semicolon + 1);
        // The chunks after one with m=1 continue it: their payload belongs to it.
        const bool continues = !commands.empty() && commands.back().keys.count("m") &&
                               commands.back().keys.at("m") == "1";
        if (continues)
            commands.back().payload += command.payload;
        else
            commands.push_back(command);
        // The joined command takes over the newest m. Once a chunk brings m=0, the next sequence
        // starts a command of its own.
        if (command.keys.count("m"))
            commands.back().keys["m"] = command.keys["m"];
    }
    return commands;
}

std::vector<std::uint8_t> fromBase64(const std::string& text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const std::size_t value = digits.find(c);
        EXPECT_NE(value, std::string::npos) << "no base64 digit: " << int(c);
        // Older bits shift out at the top; only the lowest count bits are still pending. For
        // "TQ==" the values 19 and 16 give 1232, and 1232 >> 4 is the byte 77.
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& packed, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    // uncompress reads the room available from length and writes back the bytes it produced.
    uLongf length = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(length, size);
    return out;
}

std::optional<FrameImage> transmittedImage(const KittyCommand& command) {
    std::string keys;
    // The payload is already joined, so the old m is dropped and m=0 marks the rebuilt command as
    // complete.
    for (const auto& [key, value] : command.keys)
        if (key != "m")
            keys += (keys.empty() ? "" : ",") + key + "=" + value;
    const auto image = decodeKittyImage("\033_G" + keys + ",m=0;" + command.payload + "\033\\");
    if (!image)
        return std::nullopt;
    return image->image;
}

} // namespace pixva::test
