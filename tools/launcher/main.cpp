// kdx-launcher: a small stand-in for the menu program.
int main() { return 1; }
