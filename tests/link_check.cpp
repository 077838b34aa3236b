// An empty program linked with the whole of one layer library and only the
// libraries that layer declares: a call into a layer above fails the link.
int main() { return 0; }
