// Program entry point; replaced by the program's own start-up.
int main() { return 0; }
