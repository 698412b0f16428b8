// records library
namespace vc {}
