// The capture generator as a command-line program:
//   pakettor [input_file] [output_path] [-option]
// Exits with the run's result; -h and -v end it with status 0.
#include "Pakettor/PCAPMain.h"

int main(int argc, char** argv)
{
    return PCAP_main(argc, argv);
}
