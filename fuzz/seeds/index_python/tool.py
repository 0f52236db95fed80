"""Tool."""
import os

class Widget(object):
    """A widget."""
    size = 3

    @property
    def area(self):
        return self.size ** 2

async def main():
    with open(os.devnull) as f:
        for line in f:
            try:
                pass
            except Exception:
                raise
