"""Which declared bodies and natives the sources already define: a
definition counts, a declaration or a call does not."""

import os
import tempfile
import types
import unittest

from libgen import sources

SOURCE = """
// a comment naming commented(x) { }
static int helper(int a) { return called(a); }
void Fruit::peel(int (*f)(int), const char* s) const noexcept { (void)"fake(x) {"; }
int declaredOnly(int);
class Base {
public:
    void wash() { }
};
class Bowl : public Base {
public:
    void fill(int n) override { n++; }
    void empty();
};
struct Other {
    void rinse() { }
};
auto Cup::size() -> int { return 1; }
"""


def method(index, role, cpp_name, native_class=None):
    return types.SimpleNamespace(index=index, role=role, cpp_name=cpp_name, native_class=native_class)


class WrittenSourcesTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.mkdtemp()
        self.path = os.path.join(folder, "Bodies.cpp")
        with open(self.path, "w") as f:
            f.write(SOURCE)

    def test_definitions_count_and_declarations_calls_comments_and_strings_do_not(self):
        cases = [
            (method(0, "body", "helper"), True),
            (method(1, "body", "called"), False),
            (method(2, "body", "declaredOnly"), False),
            (method(3, "body", "commented"), False),
            (method(4, "body", "fake"), False),
            (method(5, "body", "peel"), True),  # a qualified definition names the body too
            (method(6, "native", "peel", "Fruit"), True),
            (method(7, "native", "peel", "Bowl"), False),
            (method(8, "native", "fill", "Bowl"), True),
            (method(9, "native", "empty", "Bowl"), False),
            (method(10, "native", "rinse", "Bowl"), False),  # defined in another class
            (method(11, "native", "rinse", "Other"), True),
            (method(12, "native", "size", "Cup"), True),
            (method(13, "native", "wash", "Bowl"), True),  # inherited from its base class
            (method(14, "native", "fill", "Base"), False),  # a derived class's member is not the base's
        ]
        lib = types.SimpleNamespace(methods=[m for m, _ in cases])
        written = sources.find_written(lib, [self.path, self.path + ".missing"])
        for m, expected in cases:
            self.assertEqual(m.index in written, expected, (m.role, m.native_class, m.cpp_name))

    def test_shared_bodies(self):
        lib = types.SimpleNamespace(shared_bodies=["helper", "declaredOnly", "size"])
        self.assertEqual(sources.find_written_shared(lib, [self.path]), {"helper", "size"})


if __name__ == "__main__":
    unittest.main()
