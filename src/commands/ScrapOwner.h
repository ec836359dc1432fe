#pragma once
// A ScrapOwner is what the scrap commands need of the editor: the one scrap
// shared by every editor buffer and the kind of block it holds. The editor
// implements it; tests implement it with a small fake. The owner outlives
// every command made with it.

#include "views/Mark.h"

class Buffer;

class ScrapOwner {
public:
    virtual ~ScrapOwner() = default;

    // The scrap itself; cut and copy fill it, paste reads it.
    virtual Buffer& GetScrap() = 0;
    // The kind of block the scrap holds (None while nothing was ever put in).
    virtual BlockKind GetScrapType() const = 0;
    virtual void SetScrapType(BlockKind kind) = 0;
};
