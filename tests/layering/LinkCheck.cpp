// The program that links one layer's library whole, with only the libraries that layer links:
// it builds only when no code of the layer calls into a layer above it.
int main()
{
    return 0;
}
