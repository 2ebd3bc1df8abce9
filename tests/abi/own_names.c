/* An application's own functions that happen to share contract names of
 * the services library, with other signatures. This file includes no fyr
 * header, as an application's other files would not. */
static int calls = 0;

double reportError(double x) {
    ++calls;
    return x * 2;
}

int getUnit(const char *name) {
    ++calls;
    return name != 0;
}

char toUpper(char c) {
    ++calls;
    return c;
}

int ownCalls(void) {
    return calls;
}

/* The application calling its own functions, which must stay its own. */
void useOwnFunctions(void) {
    (void)reportError(1.0);
    (void)getUnit("x");
    (void)toUpper('a');
}
