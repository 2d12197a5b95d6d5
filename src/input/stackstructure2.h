// A small generic stack of untyped pointers, used by the expression parser.
//
// Every live stack sits on one registry list; each operation first looks its
// handle up there, so a handle that was never made by initStack (or was
// already deleted) is harmless: it reads as not empty and yields nothing.
// Data pushed must come from malloc: deleteStack frees them with free.
#pragma once

struct sNodeType {
    void* dp;        // the datum
    sNodeType* next; // the cell below
};

struct stNodeType {
    sNodeType* stp;   // top cell
    stNodeType* next; // next live stack in the registry
};

typedef stNodeType* Stack;

// A new, empty, registered stack, or nullptr when out of memory.
Stack initStack();
// 1 on success; 0 when s is not registered or no cell can be allocated.
int sPush(Stack s, void* dp);
// 1 when s is registered and empty, 0 otherwise.
int isStackEmpty(Stack s);
// Unlinks the top cell and returns its datum; nullptr when s is not registered or empty.
void* sPop(Stack s);
// The top datum, left in place; nullptr when s is not registered or empty.
void* sPeek(Stack s);
// Frees every cell of s and every datum, unregisters s and frees it. An
// unregistered handle is left alone.
void deleteStack(Stack s);
