#pragma once
// A CommandTarget is what a command acts on: one editor buffer with its view,
// its text, its cursor and its mark. The editor buffer implements it; tests
// implement it with small fakes. The target outlives every command made for it.

class Buffer;
class Cursor;
class Mark;
class View;

class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    virtual View& GetView() = 0;
    virtual Buffer& GetText() = 0;
    virtual Cursor& GetCursor() = 0;
    virtual Mark& GetMark() = 0;
};
