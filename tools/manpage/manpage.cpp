// manpage: writes velderwick.6, the manual page, from the very tables --help prints
// (src/app/command_line.cpp), so the page and the help say the same things. Run by the
// packaging rules as: manpage <out file> <date, YYYY-MM-DD>.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "core/version.h"

// ---- constants ----

// The few characters beyond ASCII that the tables use, as troff names them: a page read
// through an ASCII terminal still shows them. A new one fails the build until it is added here.
struct Special {
    const char* utf8;
    const char* troff;
};
static const Special specials[] = {
    // text      troff
    {"–",        "\\(en"},
    {"×",        "\\(mu"},
};

// ---- helpers ----

static bool failed = false;

// Text as troff reads it literally: backslashes escaped, a leading dot or quote defused, and
// `minus` set for option names, whose hyphens must print as minus signs to be typed.
static std::string troff(const char* text, bool minus = false) {
    std::string out;
    if (text[0] == '.' || text[0] == '\'') out += "\\&";
    for (const char* c = text; *c;) {
        unsigned char byte = (unsigned char)*c;
        if (byte < 0x80) {
            if (*c == '\\') out += "\\e";
            else if (*c == '-' && minus) out += "\\-";
            else out += *c;
            c++;
            continue;
        }
        const Special* found = nullptr;
        for (const Special& s : specials)
            if (strncmp(c, s.utf8, strlen(s.utf8)) == 0) found = &s;
        if (!found) {
            fprintf(stderr, "manpage: no troff name for the character at \"%.12s\" in \"%s\"\n", c, text);
            failed = true;
            c++;
            continue;
        }
        out += found->troff;
        c += strlen(found->utf8);
    }
    return out;
}

static std::string upper(const char* text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return out;
}

// ---- the program ----

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: manpage <out file> <date>\n");
        return 2;
    }
    std::string page;
    page += ".\\\" Made by tools/manpage from the tables of src/app/command_line.cpp; edit those.\n";
    page += std::string(".TH VELDERWICK 6 \"") + argv[2] + "\" \"velderwick " + VERSION_TEXT + "\" \"Games\"\n";
    page += ".SH NAME\nvelderwick \\- " + troff(command_line_summary) + "\n";

    char synopsis[256];
    command_line_synopsis(synopsis, sizeof synopsis);
    page += ".SH SYNOPSIS\n.B velderwick\n" + troff(synopsis, true) + "\n";
    page += ".SH DESCRIPTION\n" + troff(command_line_description) + "\n";

    page += ".SH OPTIONS\n";
    for (size_t i = 0; i < command_option_count; i++) {
        const CommandOption& option = command_options[i];
        page += ".TP\n";
        if (option.short_name) page += "\\fB" + troff(option.short_name, true) + "\\fR, ";
        page += "\\fB" + troff(option.long_name, true) + "\\fR";
        if (option.argument) page += " \\fI" + troff(option.argument) + "\\fR";
        page += "\n" + troff(option.text) + "\n";
    }

    for (size_t s = 0; s < help_section_count; s++) {
        const HelpSection& section = help_sections[s];
        page += ".SH " + upper(section.title) + "\n";
        for (size_t r = 0; r < section.count; r++)
            page += ".TP\n.B " + troff(section.rows[r].name) + "\n" + troff(section.rows[r].text) + "\n";
        if (help_section_keeps_files(section)) {
            char note[512];
            command_line_kept_files_note(note, sizeof note);
            page += ".PP\n" + troff(note) + "\n";
        }
    }
    if (failed) return 1;

    FILE* out = fopen(argv[1], "wb");
    if (!out || fwrite(page.data(), 1, page.size(), out) != page.size() || fclose(out) != 0) {
        fprintf(stderr, "manpage: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
