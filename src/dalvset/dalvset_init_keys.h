// The keys of DALVANE.INI in one table: for each, its entries in the door's
// manual page and the lines, with the comment above them, that dalvset init
// writes. The build makes the CONFIGURATION section of trovell(6) from this
// table (dalvset_init_page_main.cpp), so the page and the file cannot come
// to name different keys.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dalvset/dalvset_init.h"

// A key as the manual page shows it: written as in the file, with <word> for
// what the sysop fills in (in italics on the page), and what it does, as
// roff text.
struct KeyOnPage {
  std::string_view key;
  std::string_view roff;
};

// Which files an entry is written into: a board that names the drop file on
// the door's command line (--dropfile-switch) gets no node lines.
enum class WrittenWith { any_settings, node_lines, dropfile_switch };

using KeyLines = void (*)(const InitSettings&, std::vector<std::string>&);

// One paragraph of the file: a comment (lines apart by '\n', each written
// behind REM) and the key lines under it, the keys it holds on the page
// (none for the file's own heading), and when it is written.
struct DalvaneKey {
  std::span<const KeyOnPage> page;
  std::string_view comment;
  KeyLines lines = nullptr;
  WrittenWith with = WrittenWith::any_settings;
};

// The paragraphs in the order of the file and of the page.
std::span<const DalvaneKey> dalvane_keys();

bool written_with(const DalvaneKey& key, const InitSettings& settings);

// The paragraph's lines for the settings, without line ends.
std::vector<std::string> paragraph_lines(const DalvaneKey& key, const InitSettings& settings);

// The page's list of the keys: a tagged paragraph (.TP) for each.
std::string dalvane_keys_roff();

// The drop-file pattern for a node: {n} stands for its number.
std::string node_drop(const std::string& pattern, int node);
