// SPDX-License-Identifier: GPL-3.0-or-later
// The web catalogue: PNGs through the indexed PNG writer, the page as one text with its style
// and script inside, so it opens from the file system without a server.

#include "resource/catalogue.hpp"

#include "platform/cp437.hpp"
#include "resource/animated_gif.hpp"
#include "resource/image_pixels.hpp"
#include "resource/indexed_png.hpp"
#include "resource/palette_file.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace pixva {

namespace {

// Stands in for bytes that form no character and for characters the page may not show, so damage
// in a name stays visible while the text around it is kept.
constexpr char32_t kReplacement = 0xFFFD;

/// A character that may stand in HTML text as it is: no control character, no noncharacter.
bool showable(char32_t code) {
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        return false;
    // The mask drops the plane and the lowest bit, which catches the last two codes of every
    // plane: 0x1FFFF & 0xFFFE gives 0xFFFE, just as 0xFFFE itself does. The range tested first
    // holds the noncharacters that do not follow this pattern.
    if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
        return false;
    return true;
}

// Both kinds of quote are escaped along with the markup signs, so the result fits in element text
// and in a quoted attribute alike; the page writer uses it for both. Tab and line feed count as
// control characters here and come out as the replacement character.
void appendHtmlCharacter(std::string& out, char32_t code) {
    switch (code) {
    case '&':
        out += "&amp;";
        return;
    case '<':
        out += "&lt;";
        return;
    case '>':
        out += "&gt;";
        return;
    case '"':
        out += "&quot;";
        return;
    case '\'':
        out += "&#39;";
        return;
    default:
        appendUtf8(out, showable(code) ? code : kReplacement);
    }
}

/// The character at `at` of `text` and the bytes it takes; nothing for a byte that begins no
/// well-formed sequence (overlong forms, surrogates and codes past U+10FFFF included).
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code that needs a sequence of this length. A decoded value below it was spelled
    // with more bytes than necessary and is refused after the loop.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
        // A continuation byte on its own, or a lead from 0xF8 up. This and the later failures move
        // on by one byte only, so a good character right behind a bad byte is not lost: C3 41
        // gives nothing for C3, and the next call returns the letter A.
        ++at;
        return std::nullopt;
    }
    // This must come before the loop, which reads up to at + length - 1 without a further bounds
    // check. A sequence cut off by the end of the text is thus given up byte by byte.
    if (at + length > text.size()) {
        ++at;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return std::nullopt;
        }
        // Six payload bits are added per continuation byte. For E2 82 AC the lead leaves 2, the
        // next byte makes it 0x82 and the last one 0x20AC, the euro sign.
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // C0 AF would decode to 0x2F, a slash, but 0x2F is below the 0x80 that two bytes require, so
    // it is refused. ED A0 80 gives 0xD800, a surrogate, which is no character in UTF-8.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return std::nullopt;
    }
    at += length;
    return code;
}

void appendNumber(std::string& out, std::uint64_t value) {
    out += std::to_string(value);
}

// A component takes two digits even when it is small, so 5 becomes 05. Without the leading zero
// CSS would read a different colour or none.
void appendHexColour(std::string& out, const Rgb8& colour) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '#';
    for (const std::uint8_t c : colour) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
}

/// What the page says of one row.
struct ShownImage {
    // Index into the archive's directory. It also names the PNG and forms the id of the figure, so
    // the sink's files and the page agree as long as both use this number.
    std::size_t row = 0;
    ImageHeader header;
    std::string fault; // empty: drawn from its PNG
    // Borrowed from the request's manifest, which has to outlive the page. Null when there is no
    // manifest or it does not know the bitmap.
    const ManifestImage* entry = nullptr;
};

// Directory names carry no extension while the manifest is searched by bitmap file name, hence the
// added ".BMP".
const ManifestImage* manifestEntry(const Manifest* manifest, const NameRow& row) {
    return manifest ? manifest->findBitmap(nameText(row.name) + ".BMP") : nullptr;
}

// The page's look. Cells are skipped by the renderer until they come near the view, so a page
// of thousands of images scrolls as a short one does.
constexpr std::string_view kStyle = R"(
body{font:14px/1.4 sans-serif;margin:0 16px 32px;background:#f4f4f4;color:#111}
header{position:sticky;top:0;z-index:2;background:#f4f4f4;padding:8px 0;border-bottom:1px solid #ccc}
h1{font-size:20px;margin:0 0 4px}
h2{font-size:16px;margin:16px 0 8px}
#search{font-size:16px;width:min(480px,100%)}
#palettes{border-collapse:collapse;cursor:pointer}
#palettes th{font-weight:normal;padding:0 6px 0 0;text-align:right}
#palettes td{width:4px;height:14px;padding:0}
#palettes tr:focus,#palettes tr:hover{outline:1px solid #888}
.animations,.grid{display:flex;flex-wrap:wrap;gap:8px}
figure{margin:0;background:#fff;border:1px solid #ccc;padding:4px}
figcaption{font-size:12px;overflow-wrap:anywhere}
.image figcaption span{display:block;color:#444}
.cell{display:flex;align-items:center;justify-content:center}
.image{content-visibility:auto}
.image[hidden]{display:none}
.pic,.stage{position:relative;background:repeating-conic-gradient(#ddd 0 25%,#fff 0 50%) 0 0/16px 16px}
.pic img,.stage img{display:block;image-rendering:pixelated}
.pic::before,.pic::after{content:"";position:absolute;display:none;background:#f0f;box-shadow:0 0 0 1px #fff;pointer-events:none}
.pic::before{left:calc(var(--hx) - 8px);top:var(--hy);width:17px;height:1px}
.pic::after{left:var(--hx);top:calc(var(--hy) - 8px);width:1px;height:17px}
.pic:hover::before,.pic:hover::after{display:block}
.damaged .cell{background:#fdd;color:#900;text-align:center}
body[data-pal] .image{opacity:.35}
)";

// Search, palette marking and the animations. Nothing runs per image at load: the cells are
// only gathered when a search needs them.
constexpr std::string_view kScript = R"(
(function () {
  "use strict";
  var search = document.getElementById("search");
  var shown = document.getElementById("shown");
  var cells = null;
  function filter() {
    var wanted = search.value.toLowerCase();
    if (!cells) cells = document.querySelectorAll("#images .image");
    var count = 0;
    for (var i = 0; i < cells.length; i++) {
      var hit = !wanted || cells[i].getAttribute("data-name").toLowerCase().indexOf(wanted) >= 0;
      cells[i].hidden = !hit;
      if (hit) count++;
    }
    shown.textContent = count;
  }
  search.addEventListener("input", filter);
  var asked = new URLSearchParams(location.hash.slice(1) || location.search.slice(1)).get("q");
  if (asked) { search.value = asked; filter(); }

  function mark(row) {
    var slot = row.getAttribute("data-slot");
    if (document.body.getAttribute("data-pal") === slot) document.body.removeAttribute("data-pal");
    else document.body.setAttribute("data-pal", slot);
  }
  var palettes = document.getElementById("palettes");
  palettes.addEventListener("click", function (event) {
    var row = event.target.closest("tr");
    if (row) mark(row);
  });
  palettes.addEventListener("keydown", function (event) {
    var row = event.target.closest("tr");
    if (row && (event.key === "Enter" || event.key === " ")) { event.preventDefault(); mark(row); }
  });

  var fps = document.getElementById("fps");
  var play = document.getElementById("play");
  if (!fps) return;
  var animations = Array.prototype.map.call(document.querySelectorAll(".animation"), function (figure) {
    return { img: figure.querySelector("img"), at: 0, frame: figure.querySelector(".frame"),
             frames: figure.getAttribute("data-frames").split(" ") };
  });
  function step(animation) {
    animation.at = (animation.at + 1) % animation.frames.length;
    var frame = animation.frames[animation.at].split(":");
    animation.img.src = frame[0];
    animation.img.width = +frame[1];
    animation.img.height = +frame[2];
    animation.frame.textContent = animation.at + 1;
  }
  var timer = 0;
  var playing = true;
  function restart() {
    clearInterval(timer);
    var rate = Math.min(+fps.max, Math.max(+fps.min, Math.round(+fps.value) || +fps.defaultValue));
    if (playing) timer = setInterval(function () { animations.forEach(step); }, 1000 / rate);
    play.textContent = playing ? "Pause" : "Play";
  }
  fps.addEventListener("change", restart);
  play.addEventListener("click", function () { playing = !playing; restart(); });
  document.querySelectorAll(".animation .step").forEach(function (button, index) {
    button.addEventListener("click", function () { playing = false; restart(); step(animations[index]); });
  });
  restart();
})();
)";

// Builds the page by appending to one string, with page() calling the private parts in document
// order. The ids, classes and data attributes written here are the ones that kStyle and kScript
// look up, so a name changed in one place has to change in the others.
class PageWriter {
  public:
    // The zoom is a whole factor shared by the entire page, and the cell must be at least as large
    // as the largest image times that zoom, or pictures would spill over their cells.
    // writeCatalogue picks both so that this holds.
    PageWriter(const Archive& archive, const CatalogueRequest& request, std::uint32_t zoom,
               std::uint32_t cell)
        : archive_(archive), request_(request), zoom_(zoom), cell_(cell) {}

    std::string page(const std::vector<ShownImage>& images,
                     const std::vector<AnimationGroup>& groups, std::size_t damaged);

  private:
    void style();
    void palettes();
    void animations(const std::vector<ShownImage>& images,
                    const std::vector<AnimationGroup>& groups);
    void image(const ShownImage& image);

    // References only: the archive and the request must live until page() has returned.
    const Archive& archive_;
    const CatalogueRequest& request_;
    std::uint32_t zoom_;
    std::uint32_t cell_;
    std::string out_;
};

void PageWriter::style() {
    out_ += "<style>";
    out_ += kStyle;
    out_ += ".cell{width:";
    appendNumber(out_, cell_);
    out_ += "px;height:";
    appendNumber(out_, cell_);
    out_ += "px}\n.image{width:";
    appendNumber(out_, cell_);
    // Gives the browser a size for figures whose rendering is skipped by content-visibility, so
    // that the scroll length is about right from the start. The auto keyword lets it use the real
    // size once a figure has been rendered.
    out_ += "px;contain-intrinsic-size:auto ";
    appendNumber(out_, cell_);
    out_ += "px auto ";
    appendNumber(out_, cell_ + 110);
    out_ += "px}\n";
    // One rule per palette: the images of the palette clicked stand out.
    for (std::size_t slot = 0; slot < kPaletteCount; ++slot) {
        const std::string n = std::to_string(slot);
        // The rule names the slot on the body and on the image, which makes it more specific than
        // the general rule in kStyle that dims images, so it wins for the marked ones. Damaged
        // images have no data-pal and stay dimmed whichever palette is picked.
        out_ += "body[data-pal=\"" + n + "\"] .image[data-pal=\"" + n +
                "\"]{opacity:1;outline:3px solid #e80}\nbody[data-pal=\"" + n +
                "\"] #palettes tr[data-slot=\"" + n + "\"]{outline:2px solid #e80}\n";
    }
    out_ += "</style>\n";
}

// The table is written for any archive, since the script attaches its handlers to it without a
// test. The tabindex lets a row take the focus, which the keyboard handler needs.
void PageWriter::palettes() {
    out_ += "<section id=\"palettes-section\">\n<h2>Palettes</h2>\n"
            "<p>Click a palette to mark the images that use it.</p>\n"
            "<table id=\"palettes\">\n<tbody>\n";
    for (std::size_t slot = 0; slot < kPaletteCount; ++slot) {
        const Palette& palette = archive_.palettes[slot];
        const auto wide = widenPalette(palette);
        out_ += "<tr data-slot=\"";
        appendNumber(out_, slot);
        out_ += "\" tabindex=\"0\"><th scope=\"row\">";
        appendNumber(out_, slot);
        out_ += "</th>";
        for (std::size_t i = 0; i < 256; ++i) {
            out_ += "<td style=\"background:";
            appendHexColour(out_, wide[i]);
            out_ += "\" title=\"";
            appendNumber(out_, i);
            out_ += ": 6-bit ";
            for (std::size_t c = 0; c < 3; ++c) {
                // The palette is a flat run of triples, so colour 2 has its green at index 7. The
                // separator after the third component opens the second half of the tooltip, giving
                // text of the form "2: 6-bit r g b, 8-bit r g b".
                appendNumber(out_, palette[3 * i + c]);
                out_ += c < 2 ? " " : ", 8-bit ";
            }
            for (std::size_t c = 0; c < 3; ++c) {
                appendNumber(out_, wide[i][c]);
                if (c < 2)
                    out_ += ' ';
            }
            out_ += "\"></td>";
        }
        out_ += "</tr>\n";
    }
    out_ += "</tbody>\n</table>\n</section>\n";
}

void PageWriter::animations(const std::vector<ShownImage>& images,
                            const std::vector<AnimationGroup>& groups) {
    // Without groups the frame rate field is absent too, and the script takes that as its sign to
    // stop before the animation part.
    if (groups.empty())
        return;
    out_ += "<section id=\"animations-section\">\n<h2>Animations</h2>\n"
            "<p><label>Frames per second <input type=\"number\" id=\"fps\" min=\"" +
            std::to_string(kMinAnimationFps) + "\" max=\"" + std::to_string(kMaxAnimationFps) +
            "\" value=\"" + std::to_string(kDefaultAnimationFps) +
            "\"></label> <button type=\"button\" id=\"play\">Pause</button></p>\n"
            "<div class=\"animations\">\n";
    for (const AnimationGroup& group : groups) {
        // Only frames with a PNG may be listed: a damaged row has no file to show and no size to
        // trust. The pointers lead into the images vector, which does not change while the page is
        // built.
        std::vector<const ShownImage*> frames;
        for (const std::size_t row : group.rows)
            if (row < images.size() && images[row].fault.empty())
                frames.push_back(&images[row]);
        // The stage takes the greatest width and the greatest height separately, so frames of 40
        // by 10 and 20 by 30 need 40 by 30. With the stage fixed, the page does not shift as
        // frames change.
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        for (const ShownImage* frame : frames) {
            width = std::max<std::uint32_t>(width, frame->header.width * zoom_);
            height = std::max<std::uint32_t>(height, frame->header.height * zoom_);
        }
        out_ += "<figure class=\"animation\" data-frames=\"";
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (i > 0)
                out_ += ' ';
            // The script splits this list at blanks and each item at colons into file, width and
            // height, as in "img0003.png:64:48". The generated file names contain neither sign, so
            // nothing needs escaping.
            out_ += catalogueImageFile(frames[i]->row) + ":" +
                    std::to_string(frames[i]->header.width * zoom_) + ":" +
                    std::to_string(frames[i]->header.height * zoom_);
        }
        out_ += "\">\n";
        if (!frames.empty()) {
            out_ += "<div class=\"stage\" style=\"width:" + std::to_string(width) +
                    "px;height:" + std::to_string(height) + "px\"><img src=\"" +
                    catalogueImageFile(frames[0]->row) + "\" width=\"" +
                    std::to_string(frames[0]->header.width * zoom_) + "\" height=\"" +
                    std::to_string(frames[0]->header.height * zoom_) + "\" alt=\"";
            appendHtmlText(out_, group.name);
            out_ += "\"></div>\n";
        }
        out_ += "<figcaption><b>";
        appendHtmlText(out_, group.name);
        out_ += "</b> frame <span class=\"frame\">";
        // Counts from one for the reader, matching the script, which starts at index 0 and shows
        // the index plus one.
        out_ += frames.empty() ? "0" : "1";
        out_ += "</span> of " + std::to_string(frames.size());
        if (frames.size() < group.rows.size())
            out_ += ", " + std::to_string(group.rows.size() - frames.size()) + " damaged left out";
        // The script pairs the nth step button with the nth animation, so each figure must have
        // exactly one, in the same order.
        out_ += " <button type=\"button\" class=\"step\">Step</button></figcaption>\n</figure>\n";
    }
    out_ += "</div>\n</section>\n";
}

void PageWriter::image(const ShownImage& image) {
    const NameRow& row = archive_.rows[image.row];
    const std::string_view name = nameView(row.name);
    out_ += "<figure class=\"image";
    if (!image.fault.empty())
        out_ += " damaged";
    out_ += "\" id=\"row";
    appendNumber(out_, image.row);
    out_ += "\" data-name=\"";
    appendHtmlCp437(out_, name);
    // The manifest name is appended after a blank, so a single search over data-name finds an
    // image by its short directory name or by its longer one.
    if (image.entry) {
        out_ += ' ';
        appendHtmlText(out_, image.entry->name);
    }
    out_ += '"';
    if (image.fault.empty()) {
        out_ += " data-pal=\"";
        appendNumber(out_, image.header.paletteNumber);
        out_ += '"';
    }
    out_ += ">\n<div class=\"cell\">";
    const ImageHeader& h = image.header;
    if (image.fault.empty()) {
        const std::uint32_t width = h.width * zoom_;
        const std::uint32_t height = h.height * zoom_;
        // The hotspot cross goes through the middle of its pixel.
        const auto middle = [this](std::uint32_t at) {
            // Doubling keeps the half pixel in whole numbers. Hotspot 3 at zoom 5 gives 7 * 5 =
            // 35, written "17.5px"; at zoom 4 it gives 28, written "14px". Plain halving would
            // shift the cross by half a pixel at odd zooms.
            const std::uint64_t doubled = (2 * std::uint64_t{at} + 1) * zoom_;
            return std::to_string(doubled / 2) + (doubled % 2 ? ".5px" : "px");
        };
        // The size is stated before the PNG arrives, because lazy loading would otherwise change
        // the layout while scrolling. The PNG keeps its own resolution and the browser does the
        // enlarging.
        out_ += "<div class=\"pic\" style=\"width:" + std::to_string(width) +
                "px;height:" + std::to_string(height) + "px;--hx:" + middle(h.centerX) +
                ";--hy:" + middle(h.centerY) + "\"><img src=\"" + catalogueImageFile(image.row) +
                "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                "\" loading=\"lazy\" alt=\"";
        appendHtmlCp437(out_, name);
        out_ += "\"></div>";
    } else {
        out_ += "<p class=\"fault\">damaged: ";
        appendHtmlText(out_, image.fault);
        out_ += "</p>";
    }
    out_ += "</div>\n<figcaption><b class=\"name\">";
    appendHtmlCp437(out_, name);
    out_ += "</b>";
    if (image.entry && !image.entry->name.empty()) {
        out_ += "<span class=\"original\">";
        appendHtmlText(out_, image.entry->name);
        out_ += "</span>";
    }
    if (image.fault.empty()) {
        out_ += "<span class=\"size\">" + std::to_string(h.width) + " &times; " +
                std::to_string(h.height) + "</span><span class=\"hotspot\">hotspot " +
                std::to_string(h.centerX) + ", " + std::to_string(h.centerY) +
                "</span><span class=\"slot\">palette " + std::to_string(h.paletteNumber) +
                "</span>";
    }
    // Shown for damaged images as well: the offset comes from the directory row and not from the
    // header that could not be used.
    out_ += "<span class=\"offset\">offset " + std::to_string(row.offset) +
            "</span></figcaption>\n</figure>\n";
}

std::string PageWriter::page(const std::vector<ShownImage>& images,
                             const std::vector<AnimationGroup>& groups, std::size_t damaged) {
    // An estimate that saves reallocations; the string still grows if the page turns out longer.
    out_.reserve(4096 + images.size() * 600 + kPaletteCount * 256 * 60);
    out_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    appendHtmlText(out_, request_.title);
    out_ += "</title>\n";
    style();
    out_ += "</head>\n<body>\n<header>\n<h1>";
    appendHtmlText(out_, request_.title);
    out_ += "</h1>\n<p>";
    appendNumber(out_, images.size());
    out_ += images.size() == 1 ? " image" : " images";
    if (damaged > 0)
        out_ += ", " + std::to_string(damaged) + " damaged";
    out_ += ", shown at " + std::to_string(zoom_) + " &times; zoom; <span id=\"shown\">" +
            std::to_string(images.size()) + "</span> shown</p>\n" +
            "<input type=\"search\" id=\"search\" placeholder=\"Search by name\" "
            "aria-label=\"Search by name\" autocomplete=\"off\">\n</header>\n<main>\n";
    palettes();
    animations(images, groups);
    out_ += "<section id=\"images-section\">\n<h2>Images</h2>\n<div id=\"images\" "
            "class=\"grid\">\n";
    for (const ShownImage& shown : images)
        image(shown);
    out_ += "</div>\n</section>\n</main>\n<script>";
    // Inserted as it stands, because HTML escapes are not decoded inside a script element. It
    // comes at the end of the body, so the elements it looks up at once already exist.
    out_ += kScript;
    out_ += "</script>\n</body>\n</html>\n";
    // Moves the text out of the member, so a writer is good for one page.
    return std::move(out_);
}

CatalogueFault accessFault(AccessFault fault) {
    switch (fault) {
    case AccessFault::None:
        return CatalogueFault::None;
    case AccessFault::CannotOpen:
        return CatalogueFault::CannotOpen;
    case AccessFault::Changed:
        return CatalogueFault::Changed;
    case AccessFault::Busy:
        return CatalogueFault::Busy;
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when an enumerator is added but not mapped.
    return CatalogueFault::CannotOpen;
}

} // namespace

// Pads to at least four digits and never cuts: row 7 gives "img0007.png", row 12345 gives
// "img12345.png".
std::string catalogueImageFile(std::size_t row) {
    std::string digits = std::to_string(row);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return "img" + digits + ".png";
}

bool isCatalogueImageFile(std::string_view name) {
    if (!name.starts_with("img") || !name.ends_with(".png"))
        return false;
    // The name that row's file would have, and no other spelling of the number.
    const std::string_view digits = name.substr(3, name.size() - 7);
    std::size_t row = 0;
    const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
    // Formatting the number again settles the spelling: "img007.png" parses as 7, but row 7 is
    // "img0007.png", so it is refused. A number too large for the type fails in from_chars.
    return fault == std::errc{} && end == digits.data() + digits.size() &&
           catalogueImageFile(row) == name;
}

std::uint32_t catalogueZoom(std::uint32_t largestSide) {
    // Zero means that no image was drawn, and the test also guards the division below. From the
    // cell size up, images are shown at their own size.
    if (largestSide == 0 || largestSide >= kCatalogueCell)
        return 1;
    // Rounds down, so the enlarged side never exceeds the cell: with a cell of 100, a side of 30
    // would get zoom 3 and take 90.
    return kCatalogueCell / largestSide;
}

void appendHtmlText(std::string& out, std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        // Decoding moves the position on by at least one byte even on failure, which is what ends
        // this loop.
        const std::optional<char32_t> code = decodeUtf8(utf8, at);
        appendHtmlCharacter(out, code ? *code : kReplacement);
    }
}

void appendHtmlCp437(std::string& out, std::string_view cp437) {
    for (const char byte : cp437)
        appendHtmlCharacter(out, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
}

// Checks the animation groups, hands one PNG per usable image to the sink, and hands over the page
// last, since zoom and cell depend on the largest image. A return on a fault comes before the
// page, but PNGs already given to the sink are not taken back.
CatalogueReport writeCatalogue(const Archive& archive, const CatalogueRequest& request,
                               const CatalogueSink& sink) {
    CatalogueReport report;
    std::vector<AnimationGroup> groups;
    if (request.manifest) {
        CheckedGroups checked =
            checkedAnimationGroups(*request.manifest, archiveImageNames(archive));
        // Settled before the archive is opened and before anything reaches the sink, so a manifest
        // naming a missing frame produces no files. The check's result goes into the report for
        // the caller to explain.
        if (!checked.missingGroup.empty()) {
            report.fault = CatalogueFault::MissingFrame;
            report.groupCheck = std::move(checked);
            return report;
        }
        groups = std::move(checked.groups);
    }
    OpenedArchive opened = openHeldArchive(archive, Access::ReadMany);
    if (opened.fault != AccessFault::None) {
        report.fault = accessFault(opened.fault);
        return report;
    }
    const std::uint64_t fileSize = opened.file.size();
    std::vector<ShownImage> images(archive.imageCount);
    std::uint32_t largest = 0;
    for (std::size_t row = 0; row < archive.imageCount; ++row) {
        ShownImage& shown = images[row];
        shown.row = row;
        shown.entry = manifestEntry(request.manifest, archive.rows[row]);
        ImagePixels image = readImagePixels(opened.file, fileSize, archive.rows[row]);
        // A fault in reaching the file ends the whole catalogue, unlike a damaged image, which is
        // only counted and shown as such.
        if (image.fault != AccessFault::None) {
            report.fault = accessFault(image.fault);
            return report;
        }
        if (!image.block.usable() || image.pixels.empty()) {
            // Nothing of a damaged header is shown: its fields may be anything.
            shown.fault = image.block.usable() ? "no pixels" : blockFaultText(image.block.fault);
            ++report.damaged;
            continue;
        }
        shown.header = image.block.header;
        const auto colours = widenPalette(archive.palettes[shown.header.paletteNumber]);
        const std::optional<std::uint8_t> transparent =
            shown.entry ? std::optional(shown.entry->transparent) : std::nullopt;
        const std::vector<std::uint8_t> png = encodeIndexedPng(
            shown.header.width, shown.header.height, image.pixels, colours, transparent);
        // A PNG always has a signature, so an empty result can only mean that encoding failed.
        if (png.empty()) {
            report.fault = CatalogueFault::Encoder;
            return report;
        }
        if (!sink(catalogueImageFile(row), png)) {
            report.fault = CatalogueFault::Write;
            return report;
        }
        // Only drawn images count, as the damaged ones have already left the loop body. The braces
        // convert both sides to the type of the running maximum, which the list form of std::max
        // requires.
        largest = std::max(
            {largest, std::uint32_t{shown.header.width}, std::uint32_t{shown.header.height}});
    }
    // Counts damaged images too, so the number drawn is this minus the damaged count.
    report.images = images.size();
    report.groups = groups.size();
    report.zoom = catalogueZoom(largest);
    // An image larger than the usual cell widens the cell for the whole page, and the zoom is then
    // 1. Otherwise the cell keeps its standard size and the zoomed images fit inside it.
    const std::uint32_t cell = std::max(kCatalogueCell, largest);
    const std::string page =
        PageWriter(archive, request, report.zoom, cell).page(images, groups, report.damaged);
    if (!sink(kCatalogueIndex,
              std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size())))
        report.fault = CatalogueFault::Write;
    return report;
}

} // namespace pixva
