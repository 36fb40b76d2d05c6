// Replaced by the service's routing layer.
namespace qlet::server {}
