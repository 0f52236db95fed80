// Widgets.
#include <string>
#define TWICE(x) ((x) * 2)
namespace demo {
template <typename T>
class Widget {
 public:
  int area() const { return m_side * m_side; }
 private:
  int m_side = 0;
};
struct Point { int x, y; };
enum class Kind { a, b };
extern "C" int c_entry(void);
int Widget<int>::area() const;
}  // namespace demo
int main() { if (true) { for (;;) { break; } } return TWICE(1); }
