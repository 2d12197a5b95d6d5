#include <gtest/gtest.h>

#include <cstdlib>

#include "input/input.h"
#include "input/stackstructure2.h"

namespace {

int* newInt(int v) {
    int* p = static_cast<int*>(std::malloc(sizeof(int)));
    *p = v;
    return p;
}

TEST(Stack, LastInFirstOutAndStacksStayApart) {
    Stack a = initStack();
    Stack b = initStack();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(isStackEmpty(a), 1);
    EXPECT_EQ(sPop(a), nullptr);
    EXPECT_EQ(sPeek(a), nullptr);
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(sPush(a, newInt(v)), 1);
    EXPECT_EQ(sPush(b, newInt(9)), 1);
    EXPECT_EQ(*static_cast<int*>(sPeek(a)), 3);
    for (int v = 3; v >= 1; --v) {
        EXPECT_EQ(isStackEmpty(a), 0);
        int* p = static_cast<int*>(sPop(a));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(*p, v);
        std::free(p);
    }
    EXPECT_EQ(isStackEmpty(a), 1);
    EXPECT_EQ(*static_cast<int*>(sPeek(b)), 9);
    sPush(a, newInt(4)); // freed by deleteStack together with its cell
    deleteStack(a);
    deleteStack(b);
}

TEST(Stack, UnregisteredHandleReadsNotEmptyAndIsLeftAlone) {
    stNodeType fake{nullptr, nullptr};
    Stack s = &fake;
    EXPECT_EQ(isStackEmpty(s), 0);
    EXPECT_EQ(sPop(s), nullptr);
    EXPECT_EQ(sPeek(s), nullptr);
    int v = 5;
    EXPECT_EQ(sPush(s, &v), 0);
    EXPECT_EQ(isStackEmpty(nullptr), 0);
    deleteStack(s); // must not touch or free it
    EXPECT_EQ(fake.stp, nullptr);
}

TEST(Token, NumbersCharactersAndTheEnd) {
    const std::string buf = " \t12(;";
    std::size_t i = 0;
    struct Want {
        char type;
        int value;
        std::size_t after;
    };
    const Want wants[] = {{1, 12, 4}, {0, '(', 5}, {0, ';', 6}, {0, '\0', 6}, {0, '\0', 6}};
    for (const Want& w : wants) {
        tokenType* t = nextToken(buf, &i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->type, w.type);
        EXPECT_EQ(t->type == 1 ? t->value.dValue : t->value.cValue, w.value);
        EXPECT_EQ(i, w.after);
        std::free(t);
    }
}

} // namespace
