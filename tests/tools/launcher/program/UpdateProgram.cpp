// Stands for an update program in the launcher's tests, which add its resources (settings 105,
// payload 103) after linking. The launcher only reads them from the file; it never runs this.
int main() { return 3; }
