// The database editor: add, change, page through and search the questions of
// the open question file, for callers at or above the editor level.
#pragma once

void editor();
