// The key table behind both the file dalvset init writes and trovell(6)'s
// list of keys: each paragraph's keys on the page are the keys its lines write.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "dalvset/dalvset_init_keys.h"

namespace {

// A key as far as its '=', node and port numbers made one: "NODE<n> LOCK=LOCKED"
// on the page and "NODE2 LOCK=UNLOCKED" in the file are both "NODE# LOCK=".
std::string key_shape(std::string text) {
  if (text.rfind("REM ", 0) == 0) text.erase(0, 4);  // a key offered behind REM
  text = text.substr(0, text.find('=') + 1);
  for (const char* word : {"<n>", "<c>"})
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word)) text.replace(at, 3, "#");
  std::string shape;
  for (char c : text) {
    bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (!digit) shape += c;
    else if (shape.empty() || shape.back() != '#') shape += '#';
  }
  return shape;
}

bool offered_behind_rem(const std::string& line) { return line.rfind("REM ", 0) == 0; }

// Every key the page describes is in its paragraph of the file, in force or
// offered behind REM, and every key the paragraph puts in force is on the page.
TEST(DalvaneKeysTest, EachParagraphWritesTheKeysThePageDescribesForIt) {
  InitSettings s;
  s.dir = "/srv/door/";
  s.drop = "/srv/bbs/node{n}/DOOR.SYS";
  s.nodes = 12;
  for (const DalvaneKey& paragraph : dalvane_keys()) {
    // The heading, the node lines' stand-in and the ports' IRQ= and BASE=
    // (which the door would read even behind REM) are comment alone.
    if (!paragraph.lines) continue;
    std::vector<std::string> lines;
    paragraph.lines(s, lines);
    ASSERT_FALSE(lines.empty());
    std::set<std::string> on_page, offered, in_force;
    for (const KeyOnPage& key : paragraph.page) on_page.insert(key_shape(std::string(key.key)));
    for (const std::string& line : lines) {
      offered.insert(key_shape(line));
      if (!offered_behind_rem(line)) in_force.insert(key_shape(line));
    }
    for (const std::string& key : on_page) EXPECT_TRUE(offered.count(key)) << key << " is not in " << lines.front();
    for (const std::string& key : in_force) EXPECT_TRUE(on_page.count(key)) << key << " is not on the page";
  }
}

}  // namespace
