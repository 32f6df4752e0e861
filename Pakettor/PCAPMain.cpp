// The exported entry alone in its object, so that a program that brings its
// own PCAP_main (the JNI tests do) links without this one.
#include "Pakettor/PCAPMain.h"

#include "Pakettor/Pakettor.h"

int PCAP_main(int argc, char** argv)
{
    return PKTG_Main(argc, argv);
}
