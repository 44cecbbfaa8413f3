// Links one room of src/ whole with the rooms below it; see src/CMakeLists.txt.
int main() {
    return 0;
}
