// shell library
namespace vc {}
