// The program's entry; the run itself lives in the library.
int main() {
    return 0;
}
